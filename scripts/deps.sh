#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmark need; does nothing when all are there.
set -euo pipefail
PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libcurl4-openssl-dev
          libpcre2-dev libicu-dev libcpp-httplib-dev zlib1g-dev libsqlite3-dev libssl-dev libxxhash-dev qt6-tools-dev qt6-l10n-tools fonts-noto-cjk xvfb xauth libxml2-utils curl
          ca-certificates openssl qt6-translations-l10n dpkg-dev file)
PACKAGES+=("$@")
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
