#!/usr/bin/env bash
# Times Desarchive restoring a raw 256 MiB set against `cp -r` of the same files, and a
# compressed restore against ExpandFile of the same stream, in the same run; prints the ratios
# (aims: raw restore at least half of cp's throughput; compressed restore close to ExpandFile).
# Usage: bench/restore-vs-cp.sh [build-dir]   (default: build; the data is made in a scratch
# folder under $TMPDIR and removed at the end)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
bench=$build/bench/pavek_bench
cmake --build "$build" --target pavek_bench -j8 >/dev/null 2>&1 || { echo "cannot build pavek_bench in $build" >&2; exit 1; }
[ -x "$bench" ] || { echo "pavek_bench not built in $build" >&2; exit 1; }

csv=$("$bench" --benchmark_filter='BM_RestoreRawSet|BM_CpRecursiveSameFiles|BM_RestoreCompressedSet|BM_ExpandSameStream' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
# bytes_per_second of the median, in MiB/s.
rate() {
  printf '%s\n' "$csv" | awk -F, -v n="$1" 'index($1, n) && index($1, "_median") { printf "%.0f", $6 / 1048576 }'
}
raw=$(rate BM_RestoreRawSet)
cp_rate=$(rate BM_CpRecursiveSameFiles)
packed=$(rate BM_RestoreCompressedSet)
expand=$(rate BM_ExpandSameStream)
awk -v r="$raw" -v c="$cp_rate" -v p="$packed" -v e="$expand" 'BEGIN {
  printf "raw restore %d MiB/s, cp -r %d MiB/s (medians of 5): ratio %.2f\n", r, c, r / c
  printf "compressed restore %d MiB/s, ExpandFile %d MiB/s: ratio %.2f\n", p, e, p / e }'
