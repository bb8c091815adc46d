#!/bin/sh
# Opens the text-to-speech page (text, preview with the spoken sentence highlighted, listed
# files), the dubbing clip pop-up, the polyphonic-reading window with its bubble open and the
# sensitive-word window under Xvfb, and saves one screenshot of each into a folder.
# Usage: scripts/screenshot-tts.sh [output-folder]   (build its program first; see below)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/tts-shots"}
program="$root/build/debug/tests/tts/tts_windows_shot"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug --target tts_windows_shot" >&2; exit 1; }
mkdir -p "$out"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$out"
echo "$out"
