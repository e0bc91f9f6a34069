#!/usr/bin/env bash
# The network stack is loaded only by programs that go online: not by the
# tools that never do, nor by a headless match of the game; the game's window
# loads its network library, and OpenSSL only for a TLS connection.
set -uo pipefail
kestrova=$1 bench=$2 replay=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
network='libcurl|libssl|libcrypto|libkestrova-net|libkestrova-tls'

for tool in "$bench" "$replay"; do
  libs=$(ldd "$tool") || fail "ldd $tool"
  if grep -qE "$network" <<<"$libs"; then fail "$(basename "$tool") links $(grep -oE "$network" <<<"$libs" | sort -u | tr '\n' ' ')"; fi
done

# What the dynamic loader opens while the program runs, dlopen included.
opened() { env LD_DEBUG=libs KESTROVA_HOME="$work/home" "$@" 2>&1 >/dev/null | grep -E 'trying file=|calling init' || true; }

loaded=$(opened "$bench" --matches 2)
grep -qE "$network" <<<"$loaded" && fail "kestrova-bench loaded $(grep -oE "$network" <<<"$loaded" | sort -u | tr '\n' ' ')"
loaded=$(opened "$kestrova" --headless --seed 3)
grep -qE "$network" <<<"$loaded" && fail "kestrova --headless loaded $(grep -oE "$network" <<<"$loaded" | sort -u | tr '\n' ' ')"
if [ "${KESTROVA_HAS_DESKTOP:-1}" = 1 ]; then
  loaded=$(opened env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$kestrova" --quit-after 0.3)
  grep -q 'libkestrova-net.so' <<<"$loaded" || fail "the game's window did not load libkestrova-net.so"
  # OpenSSL comes with the first TLS connection only; this window's server is plain http://.
  grep -qE 'libssl|libcrypto|libkestrova-tls' <<<"$loaded" && fail "the game's window loaded TLS for a plain server"
fi
[ "$failed" = 0 ] && echo "network-library: only the window loads the network stack"
exit $failed
