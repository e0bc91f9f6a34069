#!/usr/bin/env bash
# Runs the game under Xvfb with whatever sound the machine has (none, here:
# ALSA complains while SDL probes it) and checks that the terminal stays
# quiet: information lines belong in the log file, not on standard error.
set -euo pipefail
xvfb_run=$1 program=$2
shift 2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
env -u SDL_AUDIODRIVER KESTROVA_HOME="$home" "$xvfb_run" -a -s "-screen 0 1080x1920x24" \
  "$program" "$@" --quit-after 4 2>"$home/stderr"
if [ -s "$home/stderr" ]; then
  echo "the terminal got:"
  cat "$home/stderr"
  exit 1
fi
grep -q "^\[info\] Sound: " "$home/kestrova.log" || { echo "no information line in the log file:"; cat "$home/kestrova.log"; exit 1; }
