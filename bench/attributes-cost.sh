#!/bin/bash
# What keeping attributes costs a backup and a restore of a real tree (a copy of
# /usr/share/doc and /usr/include unless a TREE is given): pavek-cli backup --tree --recurse
# into one folder, and restore --tree of it, with the attribute record against the plain form
# (--no-attributes).
#
# The two forms run as pairs, one right after the other on the same tree with a warm cache
# (one unmeasured pair first), which of the two goes first changing from pair to pair. Each
# pair gives a ratio; the figure is the median of those ratios, in wall time and in CPU time
# (user + system), with the medians of the times themselves beside it. A ratio of 1.05 or
# less is the target. The load is printed before and after: on a shared machine the CPU
# ratio says more than the wall one.
# Usage: bench/attributes-cost.sh [build directory] [pairs] [TREE...]   (default: build 11)
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-11}
shift $(( $# > 2 ? 2 : $# ))
cli="$build/cli/pavek-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
if [ $# -eq 0 ]; then set -- /usr/share/doc /usr/include; fi
for tree in "$@"; do cp -a "$tree" "$work/src/"; done
names=()
for tree in "$@"; do names+=("$(basename "$tree")"); done
echo "tree: $* ($(du -sh "$work/src" | cut -f1), $(find "$work/src" | wc -l) entries), $runs pairs"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Wall seconds, then the CPU seconds (user + system) the run took.
seconds() {
  local TIMEFORMAT='%R %U %S' t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  set -- $t
  echo "$1 $(echo "$2 + $3" | bc)"
}

# One backup and one restore of the given form; sets wall/CPU of both.
run() {
  local flags=""
  [ "$1" = plain ] && flags="--no-attributes"
  rm -rf "$work/out" "$work/rest"
  mkdir -p "$work/out" "$work/rest"
  read -r bw bc < <(cd "$work/src" && seconds "$cli" backup --tree --recurse $flags \
    --to "$work/out" "${names[@]}")
  read -r rw rc < <(seconds "$cli" restore --tree "$work/out/pak.001" "$work/rest")
}

declare -A list
add() { list[$1]+="$2 "; }
run attributes
run plain
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then order="attributes plain"; else order="plain attributes"; fi
  for way in $order; do
    run "$way"
    eval "${way}_b=\"$bw $bc\" ${way}_r=\"$rw $rc\""
  done
  for step in b r; do
    eval "set -- \$attributes_$step \$plain_$step"
    add "$step-wall-attributes" "$1"
    add "$step-cpu-attributes" "$2"
    add "$step-wall-plain" "$3"
    add "$step-cpu-plain" "$4"
    add "$step-wall-ratio" "$(echo "$1 / $3" | bc -l)"
    add "$step-cpu-ratio" "$(echo "$2 / $4" | bc -l)"
  done
done
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
m() { echo "${list[$1]}" | median; }
for step in b r; do
  label=backup
  [ "$step" = r ] && label=restore
  for kind in wall cpu; do
    printf '%s %s: ratio %.3f (median of %d pairs; ratios %s); with attributes %.3f s, plain form %.3f s\n' \
      "$label" "$kind" "$(m "$step-$kind-ratio")" "$runs" \
      "$(echo "${list[$step-$kind-ratio]}" | tr ' ' '\n' | grep -v '^$' | sort -g |
        awk '{printf "%s%.2f", (NR > 1 ? " " : ""), $1}')" \
      "$(m "$step-$kind-attributes")" "$(m "$step-$kind-plain")"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
