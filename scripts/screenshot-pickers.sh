#!/bin/sh
# Opens each catalogue picker (voice, voice with its emotion panel, sound effect, background
# music, text template) over a small catalogue under Xvfb and saves one screenshot of each.
# Usage: scripts/screenshot-pickers.sh [output-folder]   (build its program first; see below)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/picker-shots"}
program="$root/build/debug/tests/tts/tts_catalogue_picker_showcase"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug --target tts_catalogue_picker_showcase" >&2; exit 1; }
mkdir -p "$out"
for picker in anchor style effect bgm template; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    "$program" --picker "$picker" --screenshot "$out/picker-$picker.png" \
    || echo "no screenshot of the $picker picker" >&2
done
# A catalogue that could not be had: the reason and the retry link with the keys on it.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$program" --picker anchor --failed "等待服务应答超时" --screenshot "$out/picker-failed.png" \
  || echo "no screenshot of the failed picker" >&2
echo "$out"
