#!/bin/bash
# What keeping attributes costs a backup and a restore of a real tree (a copy of
# /usr/share/doc and /usr/include unless a TREE is given): pavek-cli backup --tree --recurse
# into one folder, and restore --tree of it, with the attribute record against the plain form
# (--no-attributes). The runs alternate; each figure is the median of its runs, in wall time
# and in CPU time. A ratio of 1.05 or less is the target.
# Usage: bench/attributes-cost.sh [build directory] [runs] [TREE...]   (default: build 7)
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
shift $(( $# > 2 ? 2 : $# ))
cli="$build/cli/pavek-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
if [ $# -eq 0 ]; then set -- /usr/share/doc /usr/include; fi
for tree in "$@"; do cp -a "$tree" "$work/src/"; done
names=()
for tree in "$@"; do names+=("$(basename "$tree")"); done
echo "tree: $* ($(du -sh "$work/src" | cut -f1), $(find "$work/src" | wc -l) entries), $runs runs each"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

# Wall seconds, then the CPU seconds (user + system) the run took: on a loaded machine the
# second says more about what the work itself costs.
seconds() {
  local TIMEFORMAT='%R %U %S' t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  set -- $t
  echo "$1 $(echo "$2 + $3" | bc)"
}
declare -A times cpu
for ((i = 0; i < runs; i++)); do
  for way in attributes plain; do
    flags=""; [ "$way" = plain ] && flags="--no-attributes"
    rm -rf "$work/out" "$work/rest"; mkdir -p "$work/out" "$work/rest"
    read -r t c < <(cd "$work/src" && seconds "$cli" backup --tree --recurse $flags --to "$work/out" "${names[@]}")
    times[$way-backup]+="$t "
    cpu[$way-backup]+="$c "
    read -r t c < <(seconds "$cli" restore --tree "$work/out/pak.001" "$work/rest")
    times[$way-restore]+="$t "
    cpu[$way-restore]+="$c "
  done
done
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for step in backup restore; do
  a=$(echo "${times[attributes-$step]}" | median)
  p=$(echo "${times[plain-$step]}" | median)
  printf '%s: with attributes %.3f s, plain form %.3f s, ratio %.3f\n' "$step" "$a" "$p" \
    "$(echo "$a / $p" | bc -l)"
  a=$(echo "${cpu[attributes-$step]}" | median)
  p=$(echo "${cpu[plain-$step]}" | median)
  printf '%s CPU: with attributes %.3f s, plain form %.3f s, ratio %.3f\n' "$step" "$a" "$p" \
    "$(echo "$a / $p" | bc -l)"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
