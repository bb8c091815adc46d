#!/bin/sh
# Shows the DuiLib gallery skin under Xvfb and saves a screenshot for reviewers.
# Usage: scripts/screenshot-gallery.sh [output.png]   (build the debug preset first)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/gallery.png"}
program="$root/build/debug/tests/duilib/duilib_gallery"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug" >&2; exit 1; }
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$program" --screenshot "$out"
echo "$out"
