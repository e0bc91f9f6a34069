#!/usr/bin/env bash
# The menu's screenshot button under Xvfb: the picture it writes into
# $KESTROVA_HOME must be a real one: the window's size, many colours.
set -euo pipefail
xvfb_run=$1 shots=$2 checker=$3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
KESTROVA_HOME="$home" SDL_AUDIODRIVER=dummy "$xvfb_run" -a -s "-screen 0 1080x1920x24" \
  "$shots" screenshot-button --quit-after 10
# The window (and so the picture) is nine tenths of the screen here.
"$checker" "$home/TestScreenshot.png" 960 1700 200
