#!/bin/sh
# The dubbing page's processor time with an 8-minute video loaded and paused, then with the
# preview stopped: without a sound device (PULSE_SERVER pointing nowhere, no ALSA card), with
# a null sink when a PulseAudio server can be started here, and with libvlc's always-working
# dummy output. Prints ticks from /proc over a fixed span; no pass or fail.
#
#   bench/dubbing/paused-preview-cpu.sh [BUILD_DIR] [SECONDS]
set -eu
build=${1:-build/debug}
seconds=${2:-60}
cmake -S . -B "$build" -DQV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j 4 --target dubbing_paused_cpu >/dev/null
program="$build/bench/dubbing/dubbing_paused_cpu"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pulse_pid:-}" ] && kill "$pulse_pid" 2>/dev/null || true' EXIT
video="$work/eight-minutes.mp4"
ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=480 -f lavfi \
  -i sine=frequency=330:duration=480 -ac 2 -c:v libx264 -preset ultrafast -g 250 \
  -pix_fmt yuv420p -c:a aac -shortest "$video"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
run() { "$program" --seconds "$seconds" --video "$video" "$@" 2>/dev/null; }

echo "== no sound device"
PULSE_SERVER=unix:"$work"/nowhere run
PULSE_SERVER=unix:"$work"/nowhere run --stopped
if command -v pulseaudio >/dev/null 2>&1; then
  echo "== a null sink"
  export XDG_RUNTIME_DIR="$work/pulse-run"
  mkdir -p "$XDG_RUNTIME_DIR"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --load=module-null-sink \
    --load="module-native-protocol-unix socket=$work/pulse.sock" >/dev/null 2>&1 &
  pulse_pid=$!
  sleep 2
  PULSE_SERVER=unix:"$work"/pulse.sock run
  PULSE_SERVER=unix:"$work"/pulse.sock run --stopped
else
  echo "== a null sink: no PulseAudio server on this machine"
fi
echo "== libvlc's dummy sound output"
run --aout adummy
run --aout adummy --stopped
