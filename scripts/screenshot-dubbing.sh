#!/bin/sh
# Shows the dubbing page mid-work under Xvfb and saves a screenshot for reviewers.
# Usage: scripts/screenshot-dubbing.sh [output.png] [--subtitle] [--zoom N] [--played] [--fonts]
# (build its program first; see below)
# --subtitle picks a subtitle first, which shows its editor and the subtitle style; --zoom N
# narrows the time axis to level N; --played plays the last second to the end first; --fonts
# opens the subtitle's font list from the keys, on a font with a tip.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/dubbing.png"}
shift $(( $# > 0 ? 1 : 0 ))
program="$root/build/debug/tests/dubbing/dubbing_page_demo"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug --target dubbing_page_demo" >&2; exit 1; }
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$program" --screenshot "$out" "$@"
echo "$out"
