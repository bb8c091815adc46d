#!/bin/sh
# Shows the client's main window under Xvfb with each tool selected in turn and saves one
# screenshot per tool into a folder, for reviewers. The client runs with a fresh per-user
# folder of its own, so the user's settings are neither read nor changed.
# Usage: scripts/screenshot-client.sh [output-folder]   (build its program first; see below)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/client-screenshots"}
program="$root/build/debug/bin/client_screenshots"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug --target client_screenshots" >&2; exit 1; }
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
run() {
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1440x900x24" sh -c "$1" sh "$program" "$out"
}
if command -v xcompmgr >/dev/null 2>&1; then
  run 'xcompmgr & c=$!; sleep 0.5; "$1" "$2"; s=$?; kill $c 2>/dev/null || true; exit $s'
else
  run '"$1" "$2"'
fi
ls "$out"/*.png
