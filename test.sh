#!/usr/bin/env bash
# Installs what is missing, builds and runs every test with ctest.
#   LINTROVE_SANITIZE=1 ./test.sh   the same under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#   LINTROVE_TSAN=1 ./test.sh       the threading tests under ThreadSanitizer (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
if [ "${LINTROVE_SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DLINTROVE_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
elif [ "${LINTROVE_TSAN:-0}" = 1 ]; then
  dir=build-tsan
  scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DLINTROVE_TSAN=ON
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
  exec ctest --test-dir "$dir" --output-on-failure -L threads
else
  dir=build
  scripts/build.sh "$dir"
fi
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)"
