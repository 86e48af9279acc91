#!/usr/bin/env bash
# Installs what is missing, builds the program and starts Lintrove.
#   ./run.sh                      the window
#   ./run.sh URL [options]        the same crawl without a window (lintrove-crawl; --help lists
#                                 its options), where no display is needed
set -euo pipefail
cd "$(dirname "$0")"
if [ $# -gt 0 ]; then
  # The sitemap may go to standard output: what installing and building print goes to stderr.
  scripts/deps.sh >&2
  scripts/build.sh build -- lintrove-crawl >&2
  exec build/bin/lintrove-crawl "$@"
fi
# A window needs a display: say so before anything is installed or built.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Start the program on a desktop, or under a virtual one:" >&2
  echo "  xvfb-run -a -s '-screen 0 1280x800x24' ./run.sh" >&2
  echo "or crawl without a window, writing the sitemap to a file:" >&2
  echo "  ./run.sh https://www.example.org/ -o sitemap.xml" >&2
  exit 1
fi
scripts/deps.sh
# Only the program and the headless tool: the tests and benchmarks are ./test.sh's business.
scripts/build.sh build -- lintrove lintrove-crawl
# Qt wants a private runtime folder; without one it warns on every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lintrove-runtime.XXXXXX")
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
  build/bin/lintrove
  exit $?
fi
exec build/bin/lintrove
