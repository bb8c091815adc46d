#!/bin/sh
# Opens each shared window (message boxes, toasts, menus, close prompt, progress, feedback, login,
# QR login, about and settings, the custom controls) under Xvfb and saves one screenshot per
# window into a folder. A compositor
# (xcompmgr, when installed) runs beside it so shadows and soft corners show.
# Usage: scripts/screenshot-windows.sh [output-folder]   (build its program first; see below)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/windows-shots"}
program="$root/build/debug/tests/ui/ui_windows_shot"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug --target ui_windows_shot" >&2; exit 1; }
mkdir -p "$out"
if command -v xcompmgr >/dev/null 2>&1; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
    xcompmgr & compositor=$!
    "$1" "$2" --wait-compositor; status=$?
    kill $compositor 2>/dev/null || true
    exit $status' sh "$program" "$out"
else
  echo "xcompmgr not installed: the screenshots show frames drawn without a compositor" >&2
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$out"
fi
echo "$out"
