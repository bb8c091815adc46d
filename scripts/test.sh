#!/usr/bin/env bash
# Checks the formatting, builds everything and runs every test: the debug build with all tests,
# then the thread-sanitizer build of the threaded areas' tests; the fuzz build is only
# configured. Exits non-zero when a file drifts from .clang-format or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

# The fuzz build is configured without the tests, a combination no other step uses: configure it
# (nothing built or run) so that a change which breaks it fails here.
scripts/fuzz.sh --configure-only build/fuzz-configure

cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs" --timeout 300

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
# TSan needs a fixed address-space layout on kernels with high mmap randomisation.
setarch "$(uname -m)" -R ctest --preset tsan -j "$jobs" --timeout 300
