#!/usr/bin/env bash
# `make run`: the game with a backend. Unless KESTROVA_API_URL points at a
# server already, the reference server is started in the background on a
# free local port with its database in the game's folder, and stopped when
# the game ends.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
game=$1
shift
if [ -n "${KESTROVA_API_URL:-}" ]; then exec "$game" "$@"; fi
home=${KESTROVA_HOME:-${XDG_CONFIG_HOME:-$HOME/.config}/kestrova}
if [ -e "$home" ] && [ ! -d "$home" ]; then
  echo "kestrova: $home is not a folder; set KESTROVA_HOME to a folder, or leave it unset" >&2
  exit 2
fi
# Made owner-only when missing; an existing folder keeps its mode.
[ -d "$home" ] || (umask 077 && mkdir -p "$home")
"$here/server-deps.sh"
# shellcheck source=server-lib.sh
source "$here/server-lib.sh"
trap kestrova_stop_server EXIT
kestrova_start_server "$home/kestrova.sqlite" "$home/server.log"
echo "Reference server at ${KESTROVA_SOCKET_URL} (database $home/kestrova.sqlite, log $home/server.log)"
status=0
"$game" "$@" || status=$?
exit $status
