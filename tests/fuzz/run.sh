#!/usr/bin/env bash
# Fuzzes the parsers with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer: every
# target (or the named ones) for MINUTES minutes each, one after another.
#
#   tests/fuzz/run.sh 5                        every target, five minutes each
#   tests/fuzz/run.sh 15 fuzz_uri fuzz_utf8    the named targets only
#   tests/fuzz/run.sh 15 > fuzz.log 2>&1 &     the same in the background
#
# Needs clang and libclang-rt-14-dev (apt). Builds in build-fuzz/ (clang, -DLINTROVE_FUZZ=ON).
# Each target starts from its seed corpus tests/fuzz/corpus/<target>/ and keeps what it finds
# new in build-fuzz/fuzz-corpus/<target>/; its output goes to build-fuzz/fuzz-logs/<target>.log.
# A violated property, a sanitizer report, a leak or an input that takes over ten seconds stops
# the target and leaves the input in build-fuzz/fuzz-findings/; shrink it with
#   build-fuzz/bin/<target> -minimize_crash=1 -runs=100000 <input>
# fix the fault and add the input to tests/fuzz/corpus/<target>/, where ctest replays it.
set -euo pipefail
cd "$(dirname "$0")/../.."

minutes=${1:-}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -eq 0 ]; then
  echo "usage: tests/fuzz/run.sh MINUTES [TARGET...]" >&2
  exit 2
fi
shift
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi

dir=build-fuzz
mkdir -p "$dir"
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLINTROVE_FUZZ=ON -DLINTROVE_TESTS=OFF -DLINTROVE_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" > "$dir/configure.log" 2>&1 ||
  { cat "$dir/configure.log" >&2; exit 1; }
cmake --build "$dir" --target "${targets[@]}" -j2

dictionary() {
  case "$1" in
    fuzz_uri | fuzz_mergepath | fuzz_resolveurl) echo tests/fuzz/dict/uri.dict ;;
    fuzz_pagedecode | fuzz_harvest | fuzz_patterns) echo tests/fuzz/dict/html.dict ;;
    fuzz_convertgmt) echo tests/fuzz/dict/gmt.dict ;;
    fuzz_utf8) echo tests/fuzz/dict/utf8.dict ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/fuzz-logs" "$dir/fuzz-findings"
failed=0
for t in "${targets[@]}"; do
  mkdir -p "$dir/fuzz-corpus/$t"
  args=(-max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$dir/fuzz-findings/$t-")
  dict=$(dictionary "$t")
  [ -n "$dict" ] && args+=(-dict="$dict")
  echo "$(date +%T) $t: fuzzing for $minutes min, log $dir/fuzz-logs/$t.log"
  if "$dir/bin/$t" "${args[@]}" "$dir/fuzz-corpus/$t" "tests/fuzz/corpus/$t" > "$dir/fuzz-logs/$t.log" 2>&1; then
    result=clean
  else
    result="FINDING (see the log and $dir/fuzz-findings/)"
    failed=1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/fuzz-logs/$t.log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$dir/fuzz-logs/$t.log" | tail -1)
  echo "$(date +%T) $t: ${execs:-?} executions, $cov, $result"
done
exit $failed
