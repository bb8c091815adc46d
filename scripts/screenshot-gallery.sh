#!/bin/sh
# Shows the DuiLib gallery skin under Xvfb and saves a screenshot for reviewers. A compositor
# (xcompmgr, when installed) runs beside it so the window's shadow and soft corners show.
# Usage: scripts/screenshot-gallery.sh [output.png]   (build its program first; see below)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/gallery.png"}
program="$root/build/debug/tests/duilib/duilib_gallery"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug --target duilib_gallery" >&2; exit 1; }
if command -v xcompmgr >/dev/null 2>&1; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
    xcompmgr & compositor=$!
    "$1" --wait-compositor --screenshot "$2"; status=$?
    kill $compositor 2>/dev/null || true
    exit $status' sh "$program" "$out"
else
  echo "xcompmgr not installed: the screenshot shows the frame drawn without a compositor" >&2
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$program" --screenshot "$out"
fi
echo "$out"
