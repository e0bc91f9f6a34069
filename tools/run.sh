#!/usr/bin/env bash
# `make run`: the game with a backend. Unless KESTROVA_API_URL points at a
# server already, the reference server is started in the background on a
# free local port with its database in the game's folder, and stopped when
# the game ends. KESTROVA_SERVER_HOST=0.0.0.0 and KESTROVA_SERVER_PORT=N
# let friends on other machines play on it; a game started with
# KESTROVA_API_URL and KESTROVA_SOCKET_URL set uses that server instead.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
game=$1
shift
if [ -n "${KESTROVA_API_URL:-}" ]; then
  # The game server is the same process as the backend unless said otherwise.
  [ -n "${KESTROVA_SOCKET_URL:-}" ] || export KESTROVA_SOCKET_URL="${KESTROVA_API_URL%/api/v1/}"
  exec "$game" "$@"
fi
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
kestrova_start_server "$home/kestrova.sqlite" "$home/server.log" "${KESTROVA_SERVER_PORT:-0}"
echo "Reference server at ${KESTROVA_SOCKET_URL} (database $home/kestrova.sqlite, log $home/server.log)"
status=0
"$game" "$@" || status=$?
exit $status
