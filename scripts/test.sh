#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${PAVEK_BUILD_DIR:-build}
cmake -S . -B "$build" -DPAVEK_GUI=ON -DPAVEK_TESTS=ON ${PAVEK_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
