#!/usr/bin/env bash
# Installs the build into a temporary tree and packages it, then checks both as
# a distribution would: the desktop entry and the metainfo validate, every
# file is where the desktop looks for it, and the package holds them with
# dependencies on the libraries the program links.
# Usage: package_test.sh <build folder> <cmake> <cpack> <version>
set -euo pipefail
build=$1 cmake=$2 cpack=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/usr" >/dev/null
share=$work/usr/share
desktop-file-validate "$share/applications/korvale.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$share/metainfo/org.korvale.Korvale.metainfo.xml" || fail "metainfo"
grep -qx 'Name=Korvale' "$share/applications/korvale.desktop" || fail "Name"
grep -qx 'Name\[zh_CN\]=Korvale 网络收音机' "$share/applications/korvale.desktop" || fail "Name[zh_CN]"
grep -qx 'Categories=AudioVideo;Audio;Player;' "$share/applications/korvale.desktop" || fail "Categories"
grep -q "<release version=\"$version\"" "$share/metainfo/org.korvale.Korvale.metainfo.xml" || fail "release"

expected=(
    usr/bin/korvale
    usr/share/applications/korvale.desktop
    usr/share/metainfo/org.korvale.Korvale.metainfo.xml
)
for picture in bgd.kor start.kor stop.kor vol1.kor vol2.kor music.kor music1.kor default.gif; do
    expected+=("usr/share/korvale/$picture")
done
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/korvale.png")
done
for file in "${expected[@]}"; do
    [ -f "$work/$file" ] || fail "not installed: $file"
done
[ -x "$work/usr/bin/korvale" ] || fail "program not executable"

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$work/package/korvale_${version}_amd64.deb
[ -f "$deb" ] || { ls "$work/package" >&2; fail "no $(basename "$deb")"; }
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||')
for file in "${expected[@]}"; do
    grep -qx "$file" <<<"$listing" || fail "not packaged: $file"
done
# Nothing but the program's own files (and their folders).
extra=$(grep -v '/$' <<<"$listing" | grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[ -z "$extra" ] || fail "unexpected files in the package: $extra"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libvlc5 libqt6widgets6 libqt6network6 libcurl4 vlc-plugin-base; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -f "$deb" Recommends | grep -q qt6-wayland || fail "Recommends lacks qt6-wayland"
[ "$(dpkg-deb -f "$deb" Package)" = korvale ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
echo "install tree and package checked: $deb"
