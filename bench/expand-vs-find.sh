#!/usr/bin/env bash
# Times ExpandAll over a generated tree of 100,000 files in 10,000 directories against `find`
# walking the same tree, in the same run, and prints the ratio (the aim: at most 3).
# Usage: bench/expand-vs-find.sh [build-dir]   (default: build; the tree is made once in a
# scratch folder and removed at the end)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
bench=$build/bench/pavek_bench
cmake --build "$build" --target pavek_bench -j8 >/dev/null 2>&1 || { echo "cannot build pavek_bench in $build" >&2; exit 1; }
[ -x "$bench" ] || { echo "pavek_bench not built in $build" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pavek-expand-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export PAVEK_EXPAND_TREE=$scratch

# Builds the tree and warms the file-system cache for both sides.
"$bench" --benchmark_filter=BM_ExpandAll --benchmark_min_time=0.01 >/dev/null 2>&1
find "$scratch/Tree" >/dev/null

csv=$("$bench" --benchmark_filter='BM_ExpandAll|BM_FindSameTree' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
median() { printf '%s\n' "$csv" | awk -F, -v n="\"$1/real_time_median\"" '$1 == n { print $3 }'; }
expand=$(median BM_ExpandAll)
find_ms=$(median BM_FindSameTree)
awk -v e="$expand" -v f="$find_ms" 'BEGIN {
  printf "ExpandAll %.1f ms, find %.1f ms (medians of 5), ratio %.2f\n", e, f, e / f }'
