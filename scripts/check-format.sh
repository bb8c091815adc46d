#!/usr/bin/env bash
# Fails when a tracked C++ file drifts from .clang-format, the one source of the project's
# formatting; prints the files. `scripts/check-format.sh --fix` formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(git ls-files -z '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi
drift=$(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [[ -n "$drift" ]]; then
  echo "These files drift from .clang-format (scripts/check-format.sh --fix formats them):" >&2
  echo "$drift" >&2
  exit 1
fi
