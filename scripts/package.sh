#!/usr/bin/env bash
# Builds the Debian package: a release build of the program and the tool alone (no tests, no
# benchmarks) in build-package/, then CPack. Prints the package's path.
#   scripts/package.sh            ->  build-package/package/lintrove_VERSION_amd64.deb
# Install it with  sudo apt install ./build-package/package/lintrove_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build-package -DCMAKE_BUILD_TYPE=Release -DLINTROVE_TESTS=OFF -DLINTROVE_BENCH=OFF
rm -f build-package/package/lintrove_*.deb
cpack --config build-package/CPackConfig.cmake -B build-package/package >/dev/null
ls build-package/package/lintrove_*.deb
