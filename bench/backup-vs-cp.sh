#!/bin/sh
# Raw backup of a 256 MiB tree against `cp -r` of the same tree, measured in one run.
# Usage: bench/backup-vs-cp.sh [build directory]   (default: build)
set -eu
build=${1:-build}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/pavek_bench" --benchmark_filter='RawBackup256MiB|CopyTreeWithCp' \
  --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
backup = runs["BM_RawBackup256MiB"]["bytes_per_second"]
cp = runs["BM_CopyTreeWithCp"]["bytes_per_second"]
print(f"backup {backup / 2**20:.0f} MiB/s, cp -r {cp / 2**20:.0f} MiB/s, ratio {backup / cp:.2f}")
PY
