#!/usr/bin/env bash
# Installs what is missing, builds and runs every test with ctest.
#   LINTROVE_SANITIZE=1 ./test.sh   the same under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#   LINTROVE_TSAN=1 ./test.sh       the threading tests under ThreadSanitizer (build-tsan/)
# The screen suite (tst_ui_screen) needs an X server: without a DISPLAY, a private Xvfb serves
# for the run and is stopped at its end.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
if [ "${LINTROVE_SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  # Line tables are enough for the sanitizers' stack traces, and the benchmark programs are not
  # tests: both keep this second build of the tree short.
  scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DLINTROVE_SANITIZE=ON \
    -DLINTROVE_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [ "${LINTROVE_TSAN:-0}" = 1 ]; then
  dir=build-tsan
  scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DLINTROVE_TSAN=ON
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
  exec ctest --test-dir "$dir" --output-on-failure -L threads
else
  dir=build
  # Line tables, as in the sanitizers' build: enough for a backtrace, and full debug information
  # would make the compile a third slower and the objects several times larger.
  scripts/build.sh "$dir" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
fi

xvfb_pid=
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display number itself and writes it to fd 3 once it accepts clients.
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap stop_xvfb EXIT
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -s "$display_file" ]; then
    export DISPLAY=":$(head -n1 "$display_file")"
  else
    echo "test.sh: Xvfb did not start; the screen suite will skip" >&2
  fi
  rm -f "$display_file"
fi
# The package is built from the plain build only: packaging the sanitizers' binaries proves nothing.
exclude=()
[ "${LINTROVE_SANITIZE:-0}" = 1 ] && exclude=(-LE package)
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" "${exclude[@]}"
