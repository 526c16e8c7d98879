#!/usr/bin/env bash
# pavek-cli on a tree of real files against `cp -r` of the same tree, in the same run: a
# backup into one volume, a restore of it with its tree, and a test of it. Each is timed three
# times and the best time kept; the ratios are the speed of each against cp -r (aims: backup
# at least 0.7, restore at least 0.5, test at least as fast as the restore).
# Usage: bench/tree-vs-cp.sh [build-dir] [tree] [--compress]
#   build-dir defaults to build; tree to a copy of /usr/share/doc, /usr/include and
#   /usr/share/man made in a scratch folder under $TMPDIR (removed at the end).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
cli=$build/cli/pavek-cli
[ -x "$cli" ] || { echo "pavek-cli not built in $build" >&2; exit 1; }
flags=--tree
[ "${3:-}" = --compress ] && flags="--tree --compress"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pavek-tree-bench-XXXXXX")
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
tree=${2:-}
if [ -z "$tree" ]; then
  tree=$scratch/tree
  mkdir "$tree"
  for d in /usr/share/doc /usr/include /usr/share/man; do
    [ -d "$d" ] && cp -r "$d" "$tree/"
  done
fi
files=$(find "$tree" -type f | wc -l)
bytes=$(du -sb "$tree" | cut -f1)

# Best of three wall times of a command, in seconds; the folder named $2 is emptied first.
best() {
  local cmd=$1 clean=$2 t b=
  for _ in 1 2 3; do
    chmod -R u+w "$clean" 2>/dev/null || true
    rm -rf "$clean" && mkdir -p "$clean" && sync
    local start end
    start=$(date +%s.%N)
    eval "$cmd" >/dev/null 2>"$scratch/err" || true
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    [ -n "${PAVEK_BENCH_VERBOSE:-}" ] && tail -2 "$scratch/err" >&2
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

cp_time=$(best "cp -r '$tree' '$scratch/copy/'" "$scratch/copy")
backup_time=$(best "cd '$tree' && '$cli' backup $flags --recurse --to '$scratch/set' ." "$scratch/set")
# One set for the restore and the test.
cd "$tree" && "$cli" backup $flags --recurse --to "$scratch/set" . >/dev/null 2>&1 || true
cd "$here"
restore_time=$(best "'$cli' restore --tree '$scratch/set/pak.001' '$scratch/restored'" \
  "$scratch/restored")
test_time=$(best "'$cli' test '$scratch/set/pak.001'" "$scratch/none")

awk -v f="$files" -v b="$bytes" -v c="$cp_time" -v w="$backup_time" -v r="$restore_time" \
  -v t="$test_time" -v flags="$flags" 'BEGIN {
  printf "%d files, %.0f MB, backup %s (best of 3):\n", f, b / 1e6, flags
  printf "  cp -r    %6.2f s\n", c
  printf "  backup   %6.2f s  speed %.2fx cp -r\n", w, c / w
  printf "  restore  %6.2f s  speed %.2fx cp -r\n", r, c / r
  printf "  test     %6.2f s  %.2fx the time of the restore\n", t, t / r }'
