#!/usr/bin/env bash
# kestrova-robot against the real reference server, as new players use the
# game: sign up and reach the menu; start again and land in the menu signed
# in; a guest on another device; a wrong password refused with its reason.
set -euo pipefail
robot=$1
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'kestrova_stop_server; rm -rf "$work"' EXIT
# shellcheck source=../../tools/server-lib.sh
source "$root/tools/server-lib.sh"
SCRYPT_N=1024 kestrova_start_server ":memory:" "$work/server.log"

fail() { echo "robot_e2e: $*" >&2; exit 1; }
# The menu line of a run: {"event":"menu","user_id":..,"name":..,"coins":..}
menu_line() { grep '^{"event":"menu",' "$1" || fail "no menu line in $(cat "$1")"; }

KESTROVA_HOME="$work/ann" "$robot" --signup ann@example.com secret123 Ann --play none >"$work/1.out"
first=$(menu_line "$work/1.out")
[[ "$first" =~ ^\{\"event\":\"menu\",\"user_id\":[0-9]+,\"name\":\"Ann\",\"coins\":10000\}$ ]] || fail "sign-up: $first"

# The next start goes straight to the menu with the stored sign-in.
KESTROVA_HOME="$work/ann" "$robot" --play none >"$work/2.out"
grep -q '"event":"login_canvas"' "$work/2.out" && fail "the stored sign-in showed the login canvas"
[ "$(menu_line "$work/2.out")" = "$first" ] || fail "stored sign-in: $(menu_line "$work/2.out") after $first"

# Against a plain http:// server nothing of TLS is loaded: OpenSSL comes with
# the first https:// or wss:// connection only.
loaded=$(KESTROVA_HOME="$work/ann" LD_DEBUG=libs "$robot" --play none 2>&1 >"$work/2b.out" | grep 'calling init' || true)
[ "$(menu_line "$work/2b.out")" = "$first" ] || fail "stored sign-in with the loader watched: $(menu_line "$work/2b.out")"
if grep -qE 'libssl|libcrypto|libkestrova-tls' <<<"$loaded"; then
  fail "a plain sign-in loaded $(grep -oE 'libssl[^ ]*|libcrypto[^ ]*|libkestrova-tls[^ ]*' <<<"$loaded" | sort -u | tr '\n' ' ')"
fi

# The same account from another device, by e-mail.
KESTROVA_HOME="$work/ann2" "$robot" --email ann@example.com --password secret123 >"$work/3.out"
[ "$(menu_line "$work/3.out")" = "$first" ] || fail "e-mail sign-in: $(menu_line "$work/3.out")"

# A guest plays at once, and is the same guest at the next start.
KESTROVA_HOME="$work/guest" "$robot" --guest >"$work/4.out"
guest=$(menu_line "$work/4.out")
[ "$guest" != "$first" ] || fail "the guest got Ann's account"
KESTROVA_HOME="$work/guest" "$robot" >"$work/5.out"
[ "$(menu_line "$work/5.out")" = "$guest" ] || fail "guest again: $(menu_line "$work/5.out") after $guest"

# Another player on Ann's device: she is signed out through the menu first.
KESTROVA_HOME="$work/ann" "$robot" --guest >"$work/8.out"
grep -q '"event":"login_canvas"' "$work/8.out" || fail "no login canvas after switching user"
other=$(menu_line "$work/8.out")
[ "$other" != "$first" ] && [ "$other" != "$guest" ] || fail "switching user kept an account: $other"

# A stored token the server no longer takes (signed out on another device):
# the robot says the session expired, and a sign-in asked for replaces it.
token=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1])).Token)' "$work/ann2/preferences.json")
node -e 'fetch(process.argv[1] + "users/auth/sign_out", {method: "POST", body: "{}",
    headers: {Authorization: process.argv[2], "Content-Type": "application/json"}}).then(async (r) => {
    if (!(await r.text()).includes("Signed out")) process.exit(1); })' "$KESTROVA_API_URL" "$token" || fail "no sign-out"
status=0
KESTROVA_HOME="$work/ann2" "$robot" >"$work/9.out" 2>"$work/9.err" || status=$?
[ "$status" -eq 1 ] || fail "a refused stored token exited $status"
grep -q "session has expired" "$work/9.err" || fail "refused stored token: $(cat "$work/9.err")"
KESTROVA_HOME="$work/ann2" "$robot" --email ann@example.com --password secret123 >"$work/10.out" || fail "sign-in over a refused token: $(cat "$work/10.out")"
[ "$(menu_line "$work/10.out")" = "$first" ] || fail "sign-in over a refused token: $(menu_line "$work/10.out")"
KESTROVA_HOME="$work/ann2" "$robot" >"$work/11.out" || fail "the new token was not stored"
[ "$(menu_line "$work/11.out")" = "$first" ] || fail "after replacing the token: $(menu_line "$work/11.out")"

# A home that takes no file (a folder where the preferences' temporary file
# goes stops root too): the robot says so, and no guest account is made that
# could never be signed into again.
mkdir -p "$work/stuck/preferences.json.tmp"
status=0
KESTROVA_HOME="$work/stuck" "$robot" --guest >"$work/12.out" 2>"$work/12.err" || status=$?
[ "$status" -eq 1 ] || fail "a guest on a home that keeps nothing exited $status"
grep -q "preferences cannot be saved" "$work/12.err" && grep -q "guest account cannot be kept" "$work/12.err" ||
  fail "unwritable home: $(cat "$work/12.err")"

# Refusals exit non-zero with one line saying why.
status=0
KESTROVA_HOME="$work/bad" "$robot" --email ann@example.com --password wrongpass >"$work/6.out" 2>"$work/6.err" || status=$?
[ "$status" -ne 0 ] || fail "a wrong password reached the menu"
[ "$(wc -l <"$work/6.err")" -eq 1 ] && grep -q "Wrong e-mail or password" "$work/6.err" || fail "wrong password: $(cat "$work/6.err")"
status=0
KESTROVA_HOME="$work/new" "$robot" >"$work/7.out" 2>"$work/7.err" || status=$?
[ "$status" -ne 0 ] || fail "a fresh device reached the menu without signing in"
echo "robot_e2e: sign-up, stored sign-in, e-mail sign-in, guest, a refused stored token and refusals as expected"
