#!/usr/bin/env bash
# The Debian package of the build in $1: it builds, holds what an install needs, and the tool in
# it runs. Unpacked into a temporary root: nothing is installed on the machine.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/lintrove_*_amd64.deb)
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/lintrove /usr/bin/lintrove-crawl /usr/share/applications/lintrove.desktop \
            /usr/share/metainfo/lintrove.metainfo.xml /usr/share/man/man1/lintrove-crawl.1 \
            /usr/share/bash-completion/completions/lintrove-crawl \
            /usr/share/icons/hicolor/scalable/apps/lintrove.svg \
            /usr/share/icons/hicolor/48x48/apps/lintrove.png \
            /usr/share/icons/hicolor/256x256/apps/lintrove.png /usr/share/lintrove/sitemap.xsl; do
  grep -qx "$path" "$work/contents" || { echo "missing from the package: $path"; exit 1; }
done
# Nothing of the tests or benchmarks is packaged.
if grep -E '/(tst_|lintrove-bench|lintrove-docgen)' "$work/contents"; then echo "a build-only file is packaged"; exit 1; fi
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libcurl4 libpcre2-16-0 libicu72 libsqlite3-0 libssl3 qt6-qpa-plugins; do
  [[ $depends == *"$lib"* ]] || { echo "Depends lacks $lib: $depends"; exit 1; }
done
dpkg-deb -x "$deb" "$work/root"
version=$("$work/root/usr/bin/lintrove-crawl" --version)
[[ $version == "lintrove-crawl "* ]] || { echo "unexpected --version: $version"; exit 1; }
echo "ok: $(basename "$deb"), $(wc -l <"$work/contents") entries, $version"
