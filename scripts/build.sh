#!/usr/bin/env bash
# Builds the tree in the given folder. Extra arguments go to CMake's configure step, which runs
# whenever the folder is new or arguments are given (so a later -D flag is never ignored).
#   scripts/build.sh DIR [CMAKE ARGS...] [-- TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
configure=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  configure+=("$1"); shift
done
if [ ! -f "$dir/build.ninja" ] || [ ${#configure[@]} -gt 0 ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${configure[@]}" >/dev/null
fi
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]}"
else
  cmake --build "$dir" --parallel "$(nproc)"
fi
