#!/bin/sh
# What the CRC-32 of every file costs a raw backup of a 256 MiB tree: the backup with
# checksums against the plain form (--no-checksums). The two are interleaved at random and
# each is taken at its fastest repetition, the one least disturbed by other work.
# Usage: bench/checksum-cost.sh [build directory] [repetitions]   (default: build 10)
set -eu
build=${1:-build}
repetitions=${2:-10}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/pavek_bench" --benchmark_filter='RawBackup256MiB' \
  --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
best = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"].split("/")[0]
    best[name] = max(best.get(name, 0), b["bytes_per_second"])
crc = best["BM_RawBackup256MiB"]
plain = best["BM_RawBackup256MiBNoChecksums"]
print(f"raw backup with checksums {crc / 2**20:.0f} MiB/s, plain form {plain / 2**20:.0f} MiB/s, "
      f"loss {100 * (1 - crc / plain):.1f} %")
PY
