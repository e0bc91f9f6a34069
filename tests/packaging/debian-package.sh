#!/usr/bin/env bash
# The Debian package as a clean machine gets it: made by CPack, unpacked into
# a temporary root, its program started there headless; the desktop entry
# and the icons are where a desktop looks for them.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "debian-package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/kestrova_*.deb)
# Read whole before searching: grep -q stopping early would kill dpkg-deb with SIGPIPE under pipefail.
info=$(dpkg-deb --info "$deb")
grep -q "Depends:.*libsdl2" <<<"$info" || fail "the package names no SDL library among its dependencies"
grep -q "fonts-noto-color-emoji" <<<"$info" || fail "the package does not ask for its fonts"
grep -q "Depends:.*libssl" <<<"$info" || fail "the package does not ask for OpenSSL, which its TLS library loads"
dpkg-deb -x "$deb" "$work/root"

root=$work/root
[ -x "$root/usr/bin/kestrova" ] || fail "no /usr/bin/kestrova in the package"
for lib in libkestrova-net.so libkestrova-tls.so; do
  [ -f "$root/usr/lib/kestrova/$lib" ] || fail "no /usr/lib/kestrova/$lib in the package"
done
dynamic=$(readelf -d "$root/usr/lib/kestrova/libkestrova-net.so")
grep -q 'RUNPATH.*\[\$ORIGIN\]' <<<"$dynamic" || fail "the network library does not find the TLS library beside it"
grep -q '^Exec=kestrova$' "$root/usr/share/applications/kestrova.desktop" || fail "no desktop entry"
for size in 48 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/kestrova.png
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no ${size} px PNG icon"
done

out=$(KESTROVA_HOME="$work/home" "$root/usr/bin/kestrova" --headless --seats 2 --seed 5) || fail "the packaged program failed: $out"
grep -q "place" <<<"$out" || fail "the packaged program played no match: $out"
echo "debian-package: $(basename "$deb") installs and plays"
