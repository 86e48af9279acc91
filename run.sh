#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lintrove.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Start the program on a desktop, or under a virtual one:" >&2
  echo "  xvfb-run -a -s '-screen 0 1280x800x24' ./run.sh" >&2
  exit 1
fi
exec build/bin/lintrove
