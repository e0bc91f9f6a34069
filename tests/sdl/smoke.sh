#!/usr/bin/env bash
# Runs a desktop program under Xvfb on a portrait screen, lets it write a
# screenshot, and checks that the picture is real: full size, many colours.
set -euo pipefail
# Arguments after the fifth go to the program.
xvfb_run=$1 program=$2 checker=$3 out=$4 seconds=$5
shift 5
rm -f "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
KESTROVA_HOME="$home" SDL_AUDIODRIVER=dummy "$xvfb_run" -a -s "-screen 0 1080x1920x24" \
  "$program" "$@" --screenshot "$out" --quit-after "$seconds" --frame-stats
"$checker" "$out" 1080 1920 200
