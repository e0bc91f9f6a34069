#!/usr/bin/env bash
# Runs the game with whatever sound the machine has (none, here: ALSA
# complains while SDL probes it) and checks that the terminal stays quiet:
# information lines belong in the log file, not on standard error. The window
# goes to SDL's dummy video driver: no X server is needed, and none is shared.
# The sound device opens at the first sound, a few seconds into the match.
set -euo pipefail
program=$1
shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
status=0
env -u SDL_AUDIODRIVER SDL_VIDEODRIVER=dummy KESTROVA_HOME="$home" \
  "$program" "$@" --quit-after 10 2>"$home/stderr" || status=$?
if [ "$status" -ne 0 ] || [ -s "$home/stderr" ]; then
  echo "exit status $status; the terminal got:"
  cat "$home/stderr"
  exit 1
fi
grep -q "^\[info\] Sound: " "$home/kestrova.log" || { echo "no information line in the log file:"; cat "$home/kestrova.log"; exit 1; }
