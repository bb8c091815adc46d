#!/bin/sh
# Shows the dubbing time axis under Xvfb and saves a screenshot for reviewers.
# Usage: scripts/screenshot-timeaxis.sh [output.png] [zoom level]   (build its program first; see below)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/timeaxis.png"}
level=${2:-11}
program="$root/build/debug/tests/dubbing/dubbing_timeaxis_demo"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug --target dubbing_timeaxis_demo" >&2; exit 1; }
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$program" --zoom "$level" --screenshot "$out"
echo "$out"
