#!/bin/sh
# Shows the dubbing page mid-work under Xvfb and saves a screenshot for reviewers.
# Usage: scripts/screenshot-dubbing.sh [output.png] [--subtitle]   (build the debug preset first)
# --subtitle picks a subtitle first, which shows its editor and the subtitle style.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/dubbing.png"}
extra=${2:-}
program="$root/build/debug/tests/dubbing/dubbing_page_demo"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug" >&2; exit 1; }
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$program" --screenshot "$out" $extra
echo "$out"
