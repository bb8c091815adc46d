#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each briefly (on demand; not part of
# the test command): the text decoders and the skin builder.
# Usage: scripts/fuzz.sh [seconds] [codec|builder]   (default 60 seconds each, both targets)
#        scripts/fuzz.sh --configure-only <build dir>
#   The second form only configures the same build into <build dir>, with clang when it is
#   installed and the default compiler otherwise; the test command uses it to keep the fuzz
#   build's configuration from breaking unseen.
# An input that crashes a target is kept as build/fuzz/codec-crash-<hash> or
# build/fuzz/builder-crash-<hash>.
set -euo pipefail
cd "$(dirname "$0")/.."

# The fuzz build leaves the test programs out: the fuzz targets live among the benchmarks. With
# clang every library is built for them (QV_FUZZ: coverage and sanitizers in what they link).
configure() {
  local fuzz=OFF
  [ "${CXX:-}" = clang++ ] && fuzz=ON
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_BUILD_TESTS=OFF -DQV_FUZZ="$fuzz" \
    >/dev/null
}

if [ "${1:-}" = --configure-only ]; then
  dir=${2:?usage: scripts/fuzz.sh --configure-only <build dir>}
  if command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ configure "$dir"
  else
    configure "$dir"
  fi
  exit 0
fi

scripts/install-deps.sh
seconds=${1:-60}
which=${2:-all}
if ! command -v clang++ >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi
CC=clang CXX=clang++ configure build/fuzz
# Ninja alone would start more compilers than the machine has cores.
jobs=$(nproc)
if [ "$which" = all ] || [ "$which" = codec ]; then
  cmake --build build/fuzz --target codec_fuzz -j "$jobs"
  mkdir -p build/fuzz/corpus
  build/fuzz/bench/codec/codec_fuzz -max_total_time="$seconds" -artifact_prefix=build/fuzz/codec- \
    build/fuzz/corpus
fi
if [ "$which" = all ] || [ "$which" = builder ]; then
  cmake --build build/fuzz --target duilib_builder_fuzz -j "$jobs"
  mkdir -p build/fuzz/corpus-builder
  cp -n bench/duilib/seeds/*.xml build/fuzz/corpus-builder/
  build/fuzz/bench/duilib/duilib_builder_fuzz -max_total_time="$seconds" \
    -artifact_prefix=build/fuzz/builder- -dict=bench/duilib/skin.dict build/fuzz/corpus-builder
fi
