#!/usr/bin/env bash
# Takes a picture of the real dialog on a virtual X display, working it with
# the keyboard alone as a user would: the chooser that opens at start takes the
# name of the sample recording and Enter, the facts line is read, Alt+C
# converts it, Enter closes the "Ready!" box, the picture is taken, and Alt+X
# ends the program. The dialog's remembered choices live in the work folder,
# so the user's own are neither shown nor changed.
#
# Usage: tools/screenshot-dialog.sh [PROGRAM [IMAGE]]
#   PROGRAM  the dialog program   (default: build-gui/app/korvane)
#   IMAGE    the picture to write (default: docs/dialog.png)
#
# Needs, and installs none of them: xvfb-run and Xvfb (Debian package xvfb),
# xauth, import (imagemagick) and xdotool.
set -euo pipefail

if [[ "${1:-}" != --on-display ]]; then
  missing=()
  for tool in xvfb-run Xvfb xauth import xdotool; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if ((${#missing[@]})); then
    echo "screenshot-dialog: missing ${missing[*]}; on Debian: apt-get install xvfb xauth imagemagick xdotool" >&2
    exit 2
  fi
  program=$(realpath "${1:-build-gui/app/korvane}")
  image=$(realpath -m "${2:-docs/dialog.png}")
  [[ -x "$program" ]] || { echo "screenshot-dialog: no program at $program; build it first" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp" "$0" --on-display "$program" "$image"
fi

program=$2
image=$3
# A folder of a readable name, since the dialog shows the whole path; mkdir
# fails rather than reuse one that is already there.
work=${TMPDIR:-/tmp}/korvane-demo
mkdir "$work" || { echo "screenshot-dialog: $work exists; remove it and try again" >&2; exit 2; }
pid=
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The sample recording: four seconds of test card and tone, so that the facts
# line has a picture, a sound and a duration to tell.
recording="$work/recording.pva"
cp "$(dirname "$0")/../samples/testcard-pal.pva" "$recording"

# The visible window with exactly this title, once it has appeared.
wait_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1
}
# A visible window with this title other than the one given: a box captioned
# with the dialog's own title.
wait_other_window() {
  for _ in $(seq 200); do
    # A window may vanish while xdotool looks at it; that is no failure here.
    for window in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
      [[ "$window" != "$2" ]] && { echo "$window"; return 0; }
    done
    sleep 0.1
  done
  echo "screenshot-dialog: no \"$1\" box appeared" >&2
  return 1
}
wait_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null || return 0
    sleep 0.1
  done
  echo "screenshot-dialog: \"$1\" did not close" >&2
  return 1
}

mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" "$program" &
pid=$!

# Without a window manager nobody hands out the keyboard focus, so each
# window that should take the keys gets it explicitly.
chooser=$(wait_window Open)
xdotool windowfocus --sync "$chooser"
xdotool type --delay 5 "$recording"
xdotool key Return

dialog=$(wait_window "PVA to MPG Converter")
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool key alt+c

box=$(wait_other_window "PVA to MPG Converter" "$dialog")
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 100); do
  { xdotool search --onlyvisible --name "^PVA to MPG Converter\$" 2>/dev/null || true; } | grep -qx "$box" || break
  sleep 0.1
done

xdotool windowfocus --sync "$dialog"
sleep 0.5
mkdir -p "$(dirname "$image")"
import -window "$dialog" "$image"

xdotool key alt+x
wait "$pid"
pid=
[[ -s "$recording.mpg" ]] || { echo "screenshot-dialog: the conversion wrote nothing" >&2; exit 1; }
echo "screenshot-dialog: wrote $image"
