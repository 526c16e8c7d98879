#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${PAVEK_BUILD_DIR:-build}
cmake -S . -B "$build" -DPAVEK_GUI=ON
cmake --build "$build" -j"$(nproc)"
exec "$build/shell/pavek" "$@"
