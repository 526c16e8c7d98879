#!/bin/bash
# What keeping attributes costs a backup and a restore of a real tree (a copy of
# /usr/share/doc and /usr/include unless a TREE is given): pavek-cli backup --tree --recurse
# into one folder, and restore --tree of it, with the attribute record against the plain form
# (--no-attributes). The runs alternate; each figure is the median of its runs. A ratio of 1.05
# or less is the target.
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

seconds() { local s; s=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "$(date +%s.%N) - $s" | bc; }
declare -A times
for ((i = 0; i < runs; i++)); do
  for way in attributes plain; do
    flags=""; [ "$way" = plain ] && flags="--no-attributes"
    rm -rf "$work/out" "$work/rest"; mkdir -p "$work/out" "$work/rest"
    t=$(cd "$work/src" && seconds "$cli" backup --tree --recurse $flags --to "$work/out" "${names[@]}")
    times[$way-backup]+="$t "
    t=$(seconds "$cli" restore --tree "$work/out/pak.001" "$work/rest")
    times[$way-restore]+="$t "
  done
done
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for step in backup restore; do
  a=$(echo "${times[attributes-$step]}" | median)
  p=$(echo "${times[plain-$step]}" | median)
  printf '%s: with attributes %.3f s, plain form %.3f s, ratio %.3f\n' "$step" "$a" "$p" \
    "$(echo "$a / $p" | bc -l)"
done
