# Sourced by scripts that need the reference server: starts it in the
# background on a free port of 127.0.0.1 and stops it with the script.
#
#   kestrova_start_server DATABASE_FILE LOG_FILE [PORT]
#
# PORT 0 (the default) takes a free one. KESTROVA_SERVER_HOST (default
# 127.0.0.1) is the address it listens on: 0.0.0.0 lets other machines in.
# Sets KESTROVA_SERVER_PID and exports KESTROVA_API_URL and
# KESTROVA_SOCKET_URL for the server it started. The caller stops it with
# kestrova_stop_server (an EXIT trap).

kestrova_stop_server() {
  if [ -n "${KESTROVA_SERVER_PID:-}" ]; then
    kill "$KESTROVA_SERVER_PID" 2>/dev/null || true
    wait "$KESTROVA_SERVER_PID" 2>/dev/null || true
    KESTROVA_SERVER_PID=
  fi
}

kestrova_start_server() {
  local db=$1 log=$2 port=${3:-0} server fifo line
  server="$(cd "$(dirname "${BASH_SOURCE[0]}")/../server" && pwd)"
  fifo=$(mktemp -u)
  mkfifo -m 600 "$fifo"
  # The database holds password and token hashes: owner-only, like the preferences.
  (umask 077 && PORT=$port HOST="${KESTROVA_SERVER_HOST:-127.0.0.1}" KESTROVA_DB="$db" LOG_LEVEL="${LOG_LEVEL:-warn}" \
    exec node "$server/src/main.js" >"$fifo" 2>>"$log") &
  KESTROVA_SERVER_PID=$!
  # The first line the server prints is "listening HOST:PORT".
  exec {kestrova_out}<"$fifo"
  rm -f "$fifo"
  if ! IFS= read -r -t 30 line <&"$kestrova_out" || [[ "$line" != listening\ * ]]; then
    echo "The reference server did not start (see $log)" >&2
    kestrova_stop_server
    return 1
  fi
  # Keep draining its output so it never blocks on a full pipe.
  cat <&"$kestrova_out" >>"$log" &
  exec {kestrova_out}<&-
  export KESTROVA_API_URL="http://${line#listening }/api/v1/"
  export KESTROVA_SOCKET_URL="http://${line#listening }"
}
