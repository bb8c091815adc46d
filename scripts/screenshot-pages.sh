#!/bin/sh
# Shows the task list (rows in every state, and empty), the recognition-result editor, the
# video-to-text and video-to-audio pages, the image OCR page (empty, recognising and with a
# text), the image translation page, and the text and document translation pages (the document
# page also empty) under Xvfb and saves one screenshot of each.
# Usage: scripts/screenshot-pages.sh [output folder]   (build its program first; see below)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build"}
program="$root/build/debug/tests/pages/pages_showcase"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug --target pages_showcase" >&2; exit 1; }
mkdir -p "$out"
for view in taskcenter empty editor videototext videotoaudio imageocrstart imageocrworking imageocr imagetranslate \
    texttranslate docstart doctranslate; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    "$program" --view "$view" --screenshot "$out/pages-$view.png"
  echo "$out/pages-$view.png"
done
