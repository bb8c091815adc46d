#!/usr/bin/env bash
# Builds every program (release) and starts the desktop client.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

client=build/release/bin/Vuzad
if [ ! -x "$client" ]; then
  echo "Built the libraries and test programs; the client program itself cannot start yet:"
  echo "its main window and start-up are not part of this build."
  exit 1
fi
exec "$client" "$@"
