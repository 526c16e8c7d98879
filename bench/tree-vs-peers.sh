#!/usr/bin/env bash
# pavek-cli against its peers on one tree in one run, each the median of 5 wall times of the
# whole process, with checksums on, and each ratio printed as our time over the peer's:
#   backup into one volume       against  tar -cf F . && sync F      (aim: 0.8x at most)
#   backup into 1.44M volumes    against  the same into one volume   (aim: 1.3x at most)
#   backup into one volume of a tree not in the page cache, against tar the same way
#   restore --tree               against  tar -xf F                  (aim: 1.0x at most)
#   test of a raw set            against  its restore                (aim: 0.6x at most)
#   test of a --compress-each set against its restore                (aim: 0.6x at most)
#   --compress-each backup with 4 threads against 1 thread           (aim: 2.5x faster)
#   expand of 48 MiB of text and of executables against pigz -d -p1 (aim: 2.2x faster)
# Usage: bench/tree-vs-peers.sh [build-dir] [tree]
#   tree defaults to a copy of /usr/share/doc and /usr/include in a scratch folder under
#   $TMPDIR (removed at the end). PAVEK_BENCH_RUNS changes the number of runs.
set -euo pipefail

bench_name=peers
# shellcheck source=bench/tree_bench_setup.sh
source "$(dirname "$0")/tree_bench_setup.sh" "$@"
line() { printf '  %-44s %7s s  %-22s %7s s  %5sx (aim %s)\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")" "$5"; }

echo "$files files, $(awk -v b="$bytes" 'BEGIN { printf "%.0f", b / 1e6 }') MB, median of $runs; load: $(cut -d' ' -f1-3 /proc/loadavg)"

tar_c=$(median "cd '$tree' && tar -cf '$scratch/tarset/t.tar' . && sync '$scratch/tarset/t.tar'" "$scratch/tarset")
one=$(median "cd '$tree' && '$cli' backup --quiet --tree --recurse --to '$scratch/set' ." "$scratch/set")
line "backup, one volume" "$one" "tar -cf && sync" "$tar_c" "0.8x at most"
floppies=$(median "cd '$tree' && '$cli' backup --quiet --tree --recurse --disk-size 1.44M --to '$scratch/fset' ." "$scratch/fset")
line "backup, 1.44M volumes" "$floppies" "one volume" "$one" "1.3x at most"
# The same pair with the tree's file data out of the page cache before each run (as a tree
# not read lately is): only the tree's own pages are dropped, so nothing else on the machine
# is slowed.
if command -v python3 >/dev/null 2>&1; then
  evict="python3 -c 'import os, sys
for d, _, names in os.walk(sys.argv[1]):
    for n in names:
        try:
            fd = os.open(os.path.join(d, n), os.O_RDONLY | os.O_NOFOLLOW)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            os.close(fd)
        except OSError:
            pass' '$tree'"
  tar_cold=$(median "cd '$tree' && tar -cf '$scratch/tarset/t.tar' . && sync '$scratch/tarset/t.tar'" "$scratch/tarset" "$evict")
  one_cold=$(median "cd '$tree' && '$cli' backup --quiet --tree --recurse --to '$scratch/set' ." "$scratch/set" "$evict")
  line "backup, one volume, tree not cached" "$one_cold" "tar -cf && sync" "$tar_cold" "0.8x at most"
fi

# The sets the reading commands work on.
rm -rf "$scratch/tarset" "$scratch/set" "$scratch/cset"
mkdir -p "$scratch/tarset" "$scratch/set" "$scratch/cset"
(cd "$tree" && tar -cf "$scratch/tarset/t.tar" . && "$cli" backup --quiet --tree --recurse --to "$scratch/set" . &&
  "$cli" backup --quiet --tree --recurse --compress-each --to "$scratch/cset" .) >/dev/null 2>&1
tar_x=$(median "cd '$scratch/untar' && tar -xf '$scratch/tarset/t.tar'" "$scratch/untar")
restore=$(median "'$cli' restore --quiet --tree '$scratch/set/pak.001' '$scratch/restored'" "$scratch/restored")
line "restore --tree" "$restore" "tar -xf" "$tar_x" "1.0x at most"
test_raw=$(median "'$cli' test --quiet '$scratch/set/pak.001'" "$scratch/none")
line "test, raw set" "$test_raw" "its restore" "$restore" "0.6x at most"
crestore=$(median "'$cli' restore --quiet --tree '$scratch/cset/pak.001' '$scratch/restored'" "$scratch/restored")
test_c=$(median "'$cli' test --quiet '$scratch/cset/pak.001'" "$scratch/none")
line "test, --compress-each set" "$test_c" "its restore" "$crestore" "0.6x at most"

# grep reads the whole help: with -q it would stop at the first match, and the help cut short
# by the closed pipe would fail the test under pipefail.
if "$cli" --help 2>&1 | grep -- --threads >/dev/null; then
  t1=$(median "cd '$tree' && '$cli' backup --quiet --tree --recurse --compress-each --threads 1 --to '$scratch/cset1' ." "$scratch/cset1")
  t4=$(median "cd '$tree' && '$cli' backup --quiet --tree --recurse --compress-each --threads 4 --to '$scratch/cset4' ." "$scratch/cset4")
  line "--compress-each backup, 4 threads" "$t4" "1 thread" "$t1" "0.4x at most"
fi

if command -v pigz >/dev/null 2>&1; then
  size=$((48 * 1024 * 1024))
  fill_from() {
    local out=$1
    : >"$out"
    while (($(stat -c %s "$out") < size)); do
      xargs -0 cat <"$scratch/list" 2>/dev/null | head -c $((size - $(stat -c %s "$out"))) >>"$out" || true
    done
  }
  find /usr/include /usr/share/doc -type f \( -name '*.h' -o -name '*.txt' -o -name 'README*' \) \
    -print0 2>/dev/null | sort -z >"$scratch/list"
  fill_from "$scratch/text"
  find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +16k -print0 2>/dev/null |
    sort -z >"$scratch/list"
  fill_from "$scratch/executable"
  for name in text executable; do
    in=$scratch/$name
    "$cli" compress "$in" "$in.pz" >/dev/null
    pigz -H -p1 -c "$in" >"$in.gz"
    ours=$(median "'$cli' expand '$in.pz' '$scratch/out/back'" "$scratch/out")
    peer=$(median "pigz -d -p1 -c '$in.gz' > '$scratch/out/back'" "$scratch/out")
    line "expand 48 MiB $name" "$ours" "pigz -d -p1" "$peer" "0.45x at most (2.2x faster)"
  done
else
  echo "  pigz is not installed (apt-get install -y pigz): expansion not compared"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
