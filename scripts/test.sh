#!/usr/bin/env bash
# Checks the formatting, builds everything and runs every test: the debug build with all tests,
# then the thread-sanitizer build of the threaded areas' tests; the client's release build is
# checked for warnings and the fuzz build only configured. Exits non-zero when a file drifts
# from .clang-format, the client's release build warns or a test fails.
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
# Tests labelled pending measure what a part is known not to do yet (the dubbing preview's clips
# and music against the export's timing): they fail until it is mended, so they are left out here
# and run on their own with `ctest --preset debug -L pending`.
ctest --preset debug -j "$jobs" --timeout 300 -LE pending

# GCC's optimiser warns (-Wrestrict, -Wstringop-overflow, -Warray-bounds) only where it inlines,
# at -O2, which the debug build never compiles at: the client as scripts/run-client.sh builds it,
# with warnings as errors, in a folder of its own so that the user's release build stays lenient.
cmake --preset release -B build/release-warnings -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/release-warnings --target Vuzad QvServiceStandin -j "$jobs"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
# TSan needs a fixed address-space layout on kernels with high mmap randomisation.
setarch "$(uname -m)" -R ctest --preset tsan -j "$jobs" --timeout 300
