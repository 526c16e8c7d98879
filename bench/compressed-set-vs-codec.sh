#!/bin/sh
# A compressed backup of a 256 MiB tree of text files and its restore, against CompressFile and
# ExpandFile alone over the same files, measured in one run. Targets: at most 1.15x each.
# Usage: bench/compressed-set-vs-codec.sh [build directory]   (default: build)
set -eu
build=${1:-build}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/pavek_bench" \
  --benchmark_filter='CompressFilesAlone|CompressedBackup|ExpandFilesAlone|CompressedRestore' \
  --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
for label, set_run, codec_run in (("backup", "BM_CompressedBackup", "BM_CompressFilesAlone"),
                                  ("restore", "BM_CompressedRestore", "BM_ExpandFilesAlone")):
    ratio = runs[set_run] / runs[codec_run]
    verdict = "met" if ratio <= 1.15 else "missed"
    print(f"compressed {label} {runs[set_run]:.0f} ms, codec alone {runs[codec_run]:.0f} ms, "
          f"ratio {ratio:.2f} (target 1.15x: {verdict})")
PY
