#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the client need.
# Idempotent and quiet; fails loudly, naming the packages, when one cannot be installed.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache clang-format git lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev curl tzdata
  # core libraries
  libcurl4-openssl-dev libjsoncpp-dev libboost-dev libboost-filesystem-dev libssl-dev
  libzip-dev zipcmp zipmerge ziptool zlib1g-dev libpugixml-dev uuid-dev
  # media
  # libvlc-bin keeps libvlc's plug-in cache (plugins.dat): without it every start of the client
  # opens each of libvlc's ~370 plug-ins to read its description, seconds of work and ~40 MB.
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libmediainfo0v5 libvlc-dev libvlc-bin vlc-plugin-base vlc-plugin-video-output
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-tools
  gstreamer1.0-plugins-base-apps libpulse-dev libfontconfig-dev
  # a sound server the preview tests play into and record from
  pulseaudio pulseaudio-utils
  # user interface and browser
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  qt6-tools-dev qt6-svg-dev
  # Qt's own texts in Chinese: the file pickers, message boxes and edit menus
  qt6-translations-l10n
  libgl-dev libxcb1-dev fonts-noto-cjk xvfb xauth xcompmgr
  # journeys: real X input and the clipboard a person pastes from
  libx11-dev libxtst-dev xclip
  # journeys: the session bus a desktop session has
  dbus-daemon
  # journeys: a window manager that stacks, focuses and places the windows, as desktops do
  openbox
  # engines of the local service program
  espeak-ng libespeak-ng-dev tesseract-ocr tesseract-ocr-chi-sim tesseract-ocr-eng libtesseract-dev
  pocketsphinx pocketsphinx-en-us libpocketsphinx-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get update -qq >/dev/null; then
  echo "install-deps: apt-get update failed" >&2
  exit 1
fi
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/install-deps.log 2>&1; then
  tail -n 30 /tmp/install-deps.log >&2
  echo "install-deps: could not install: ${missing[*]}" >&2
  exit 1
fi
still=()
for p in "${missing[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || still+=("$p")
done
if [ ${#still[@]} -ne 0 ]; then
  echo "install-deps: still missing after install: ${still[*]}" >&2
  exit 1
fi
# The system-wide caches the packages' triggers should have built; a program that finds one
# missing or out of date builds it in memory at each start (libvlc) or in the user's home at
# the first start (fontconfig), which a new user's first start pays for.
vlc_cache_gen=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/vlc/vlc-cache-gen
vlc_plugins=$(dirname "$vlc_cache_gen")/plugins
if [ -x "$vlc_cache_gen" ] && [ -d "$vlc_plugins" ] && [ ! -s "$vlc_plugins/plugins.dat" ]; then
  $sudo "$vlc_cache_gen" "$vlc_plugins" || echo "install-deps: vlc-cache-gen failed" >&2
fi
$sudo fc-cache -s >/dev/null 2>&1 || echo "install-deps: fc-cache failed" >&2
