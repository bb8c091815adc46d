#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each briefly (on demand; not part of
# the test command): the text decoders and the skin builder.
# Usage: scripts/fuzz.sh [seconds] [codec|builder]   (default 60 seconds each, both targets)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-60}
which=${2:-all}
if ! command -v clang++ >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQV_BUILD_TESTS=OFF >/dev/null
if [ "$which" = all ] || [ "$which" = codec ]; then
  cmake --build build/fuzz --target codec_fuzz
  mkdir -p build/fuzz/corpus
  build/fuzz/bench/codec/codec_fuzz -max_total_time="$seconds" build/fuzz/corpus
fi
if [ "$which" = all ] || [ "$which" = builder ]; then
  cmake --build build/fuzz --target duilib_builder_fuzz
  mkdir -p build/fuzz/corpus-builder
  cp -n bench/duilib/seeds/*.xml build/fuzz/corpus-builder/
  build/fuzz/bench/duilib/duilib_builder_fuzz -max_total_time="$seconds" \
    -artifact_prefix=build/fuzz/ -dict=bench/duilib/skin.dict build/fuzz/corpus-builder
fi
