#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds; skipped where clang
# cannot be installed.
# Usage: scripts/fuzz-smoke.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
# clang and its fuzzer runtime are Debian packages; a machine that cannot have them skips.
scripts/install-deps.sh clang libclang-rt-14-dev >/dev/null 2>&1 || true
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz: clang or its fuzzer runtime is missing, skipped"
  exit 0
fi
build=$(realpath -m "${PAVEK_FUZZ_BUILD_DIR:-build-fuzz}")
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DPAVEK_FUZZ=ON -DPAVEK_GUI=OFF \
  -DPAVEK_TESTS=OFF -DPAVEK_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name"
  echo "fuzz: $name for ${seconds}s"
  # The saved inputs of fuzz/corpus/NAME, when there are some, are the first seeds.
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("$PWD/fuzz/corpus/$name")
  (cd "$work" && "$target" -max_total_time="$seconds" -print_final_stats=1 "$work/$name" \
    "${seeds[@]}" 2>"$work/$name.log") || { tail -n 40 "$work/$name.log"; exit 1; }
  grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
done
echo "fuzz: every target ran clean"
