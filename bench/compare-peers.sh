#!/usr/bin/env bash
# Times pavek-cli compress/expand against pigz -H -p1 (Huffman only, one thread), pigz -d -p1
# and gzip -1, file to file on the same inputs in one run (median of 5 whole-process wall
# times, each output written to a fresh file), and prints MB/s and our
# throughput as a ratio of pigz's with the targets: compression at 4x pigz -H (3x on random
# data), expansion at 2.2x pigz -d on text and executables.
# Usage: bench/compare-peers.sh [path/to/pavek-cli] [size in MiB, default 64]
# The load is printed before and after.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${1:-}"
if [[ -z "$cli" ]]; then
  cli="$(ls -t "$here"/../build*/cli/pavek-cli 2>/dev/null | head -n 1 || true)"
fi
if [[ -z "$cli" || ! -x "$cli" ]]; then
  echo "pavek-cli not found: build it (cmake --build <dir> --target pavek-cli) or name it" >&2
  exit 2
fi
mib="${2:-64}"
size=$((mib * 1024 * 1024))
runs=5

have_pigz=1
if ! command -v pigz >/dev/null 2>&1; then
  have_pigz=0
  echo "pigz is not installed (apt-get install -y pigz): skipping pigz and the ratios"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/pavek-peers-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Fills $2 with exactly $size bytes taken from the files named on stdin, over and over.
fill_from() {
  local out="$1"
  local list="$work/list"
  cat >"$list"
  : >"$out"
  while (($(stat -c %s "$out") < size)); do
    xargs -0 cat <"$list" 2>/dev/null | head -c $((size - $(stat -c %s "$out"))) >>"$out" || true
  done
}

echo "Making the ${mib} MiB inputs in $work ... (load: $(cut -d' ' -f1-3 /proc/loadavg))"
find /usr/include /usr/share/doc -type f \( -name '*.h' -o -name '*.txt' -o -name 'README*' \) \
  -print0 2>/dev/null | sort -z | fill_from "$work/text"
find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +16k -print0 2>/dev/null |
  sort -z | fill_from "$work/executable"
head -c "$size" /dev/urandom >"$work/random"

# Median wall time in seconds of $runs runs of a command line; the file it writes, $2, is
# removed before each run, outside the time, so that every run writes a fresh file.
median_time() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$2"
    local t0 t1
    t0=$(date +%s%N)
    bash -c "$1" >/dev/null 2>&1
    t1=$(date +%s%N)
    times+=("$((t1 - t0))")
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk '{ t[NR] = $1 } END { printf "%.4f", t[int((NR + 1) / 2)] / 1e9 }'
}

mbps() { awk -v b="$size" -v s="$1" 'BEGIN { printf "%.1f", b / 1e6 / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }  # time a over time b

printf '\n%-11s %-22s %9s %9s %10s\n' input tool MB/s seconds size
tot_pc=0 tot_pz=0 tot_oc=0 tot_ox=0
verdict=ok
for name in text executable random; do
  in="$work/$name"
  oc=$(median_time "'$cli' compress '$in' '$in.pz'" "$in.pz")
  ox=$(median_time "'$cli' expand '$in.pz' '$in.back'" "$in.back")
  cmp -s "$in" "$in.back" || { echo "$name: expansion differs from the input" >&2; exit 1; }
  gz=$(median_time "gzip -1 -c '$in' > '$in.g1'" "$in.g1")
  gd=$(median_time "gzip -d -c '$in.g1' > '$in.g1back'" "$in.g1back")
  printf '%-11s %-22s %9s %9s %10s\n' "$name" "pavek compress" "$(mbps "$oc")" "$oc" \
    "$(stat -c %s "$in.pz")"
  printf '%-11s %-22s %9s %9s\n' "" "pavek expand" "$(mbps "$ox")" "$ox"
  if ((have_pigz)); then
    pc=$(median_time "pigz -H -p1 -c '$in' > '$in.gz'" "$in.gz")
    pd=$(median_time "pigz -d -p1 -c '$in.gz' > '$in.gzback'" "$in.gzback")
    printf '%-11s %-22s %9s %9s %10s\n' "" "pigz -H -p1" "$(mbps "$pc")" "$pc" \
      "$(stat -c %s "$in.gz")"
    printf '%-11s %-22s %9s %9s\n' "" "pigz -d -p1" "$(mbps "$pd")" "$pd"
  fi
  printf '%-11s %-22s %9s %9s %10s\n' "" "gzip -1" "$(mbps "$gz")" "$gz" "$(stat -c %s "$in.g1")"
  printf '%-11s %-22s %9s %9s\n' "" "gzip -d" "$(mbps "$gd")" "$gd"
  if ((have_pigz)); then
    rc=$(ratio "$oc" "$pc")
    rx=$(ratio "$ox" "$pd")
    # pigz stores random data as it is, so its expansion there is a copy: no target.
    if [[ $name == random ]]; then
      printf '%-11s ours / pigz: compress %sx (target 3x), expand %sx (no target)\n' "" "$rc" "$rx"
      awk -v c="$rc" 'BEGIN { exit !(c >= 3) }' || verdict=missed
    else
      printf '%-11s ours / pigz: compress %sx (target 4x), expand %sx (target 2.2x)\n' "" "$rc" \
        "$rx"
      awk -v c="$rc" -v x="$rx" 'BEGIN { exit !(c >= 4 && x >= 2.2) }' || verdict=missed
    fi
    tot_pc=$(awk -v a="$tot_pc" -v b="$pc" 'BEGIN { print a + b }')
    tot_pz=$(awk -v a="$tot_pz" -v b="$pd" 'BEGIN { print a + b }')
  fi
  tot_oc=$(awk -v a="$tot_oc" -v b="$oc" 'BEGIN { print a + b }')
  tot_ox=$(awk -v a="$tot_ox" -v b="$ox" 'BEGIN { print a + b }')
  rm -f "$in.back" "$in.g1back" "$in.gzback"
done

# What every run pays before its first byte: a whole run on a file of a few bytes.
printf 'tiny\n' >"$work/tiny"
"$cli" compress "$work/tiny" "$work/tiny.pz" >/dev/null
saved_runs=$runs
runs=21
st=$(median_time "'$cli' expand '$work/tiny.pz' '$work/tiny.back'" "$work/tiny.back")
line="$(awk -v s="$st" 'BEGIN { printf "%.1f", s * 1000 }') ms"
if ((have_pigz)); then
  gzip -c "$work/tiny" >"$work/tiny.gz"
  pt=$(median_time "pigz -d -p1 -c '$work/tiny.gz' > '$work/tiny.gzback'" "$work/tiny.gzback")
  line="$line, pigz -d -p1 $(awk -v s="$pt" 'BEGIN { printf "%.1f", s * 1000 }') ms"
fi
runs=$saved_runs
printf '\nStart-up (a whole run on a 5-byte file, median of 21, through bash -c): pavek expand %s\n' \
  "$line"

if ((have_pigz)); then
  printf '\nAll three inputs: compress %sx pigz -H -p1, expand %sx pigz -d -p1 (%s)\n' \
    "$(ratio "$tot_oc" "$tot_pc")" "$(ratio "$tot_ox" "$tot_pz")" \
    "$([[ $verdict == ok ]] && echo "targets met" || echo "targets missed on some input")"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
