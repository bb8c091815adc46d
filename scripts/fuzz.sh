#!/usr/bin/env bash
# Builds the decoder fuzz target with clang's libFuzzer and runs it briefly (on demand; not
# part of the test command). Usage: scripts/fuzz.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-60}
if ! command -v clang++ >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz --target codec_fuzz
mkdir -p build/fuzz/corpus
build/fuzz/bench/codec/codec_fuzz -max_total_time="$seconds" build/fuzz/corpus
