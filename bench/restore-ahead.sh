#!/usr/bin/env bash
# Restore and test of a tree's sets with the next stored forms read ahead and expanded on
# workers, against the same with one thread, against tar -xf of the same tree and against the
# restore of its raw set; each figure the median of 5 wall times of the whole process, with
# checksums on, and each ratio printed as the first time over the second:
#   restore --compress-each set, default threads   against  --threads 1
#   restore --compress-each set, default threads   against  tar -xf
#   restore --compress-each set, default threads   against  restore of the raw set
#   restore of the raw set                         against  tar -xf         (aim: 1.0x at most)
#   test of the raw set                            against  its restore     (aim: 0.6x at most)
#   test of the --compress-each set (both ways)    against  its restore     (aim: 0.6x at most)
# Usage: bench/restore-ahead.sh [build-dir] [tree]
#   tree defaults to a copy of /usr/share/doc and /usr/include in a scratch folder under
#   $TMPDIR (removed at the end). PAVEK_BENCH_RUNS changes the number of runs.
set -euo pipefail

bench_name=ahead
# shellcheck source=bench/tree_bench_setup.sh
source "$(dirname "$0")/tree_bench_setup.sh" "$@"
line() { printf '  %-40s %7s s  %-26s %7s s  %5sx%s\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")" "${5:+ (aim $5)}"; }

echo "$files files, $(awk -v b="$bytes" 'BEGIN { printf "%.0f", b / 1e6 }') MB, median of $runs; load: $(cut -d' ' -f1-3 /proc/loadavg)"

mkdir -p "$scratch/tarset" "$scratch/set" "$scratch/cset"
(cd "$tree" && tar -cf "$scratch/tarset/t.tar" . && "$cli" backup --quiet --tree --recurse --to "$scratch/set" . &&
  "$cli" backup --quiet --tree --recurse --compress-each --to "$scratch/cset" .) >/dev/null 2>&1

tar_x=$(median "cd '$scratch/out' && tar -xf '$scratch/tarset/t.tar'" "$scratch/out")
raw=$(median "'$cli' restore --quiet --tree '$scratch/set/pak.001' '$scratch/out'" "$scratch/out")
c1=$(median "'$cli' restore --quiet --tree --threads 1 '$scratch/cset/pak.001' '$scratch/out'" "$scratch/out")
cn=$(median "'$cli' restore --quiet --tree '$scratch/cset/pak.001' '$scratch/out'" "$scratch/out")
test_raw=$(median "'$cli' test --quiet '$scratch/set/pak.001'" "$scratch/none")
test_c1=$(median "'$cli' test --quiet --threads 1 '$scratch/cset/pak.001'" "$scratch/none")
test_cn=$(median "'$cli' test --quiet '$scratch/cset/pak.001'" "$scratch/none")

line "restore compressed, default threads" "$cn" "--threads 1" "$c1"
line "restore compressed, default threads" "$cn" "tar -xf" "$tar_x"
line "restore compressed, default threads" "$cn" "restore of the raw set" "$raw"
line "restore compressed, --threads 1" "$c1" "tar -xf" "$tar_x"
line "restore raw" "$raw" "tar -xf" "$tar_x" "1.0x at most"
line "test raw" "$test_raw" "its restore" "$raw" "0.6x at most"
line "test compressed, default threads" "$test_cn" "its restore" "$cn" "0.6x at most"
line "test compressed, --threads 1" "$test_c1" "its restore, --threads 1" "$c1" "0.6x at most"
line "test compressed, default threads" "$test_cn" "--threads 1" "$test_c1"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
