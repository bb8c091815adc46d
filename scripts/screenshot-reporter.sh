#!/bin/sh
# Shows the crash reporter's window under Xvfb and saves a screenshot for reviewers. Nothing is
# sent: the window is closed from the system once the picture is taken.
# Usage: scripts/screenshot-reporter.sh [output.png]   (build the debug preset first)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/reporter.png"}
case $out in /*) ;; *) out="$PWD/$out" ;; esac
program="$root/build/debug/bin/bravek_driver"
[ -x "$program" ] || { echo "build first: cmake --build --preset debug" >&2; exit 1; }
# A private per-user folder, so the picture never picks up (or removes) real crash files.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# The statistics event of the window goes to a closed loopback port, not to the real service.
mkdir -p "$data/qvdxVuzad/Config"
printf '[Param]\r\napi_domain=http://127.0.0.1:9/\r\n' >"$data/qvdxVuzad/Config/QvAudioUrl.ini"
XDG_DATA_HOME="$data" BRAVEK_DRIVE="shot:$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 800x600x24" "$program"
[ -s "$out" ] || { echo "no screenshot was taken" >&2; exit 1; }
echo "$out"
