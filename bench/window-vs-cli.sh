#!/bin/sh
# The window's Backup and Restore against pavek-cli doing the same work, in the same run: a raw
# backup of 256 MiB in four files and of 20,000 small files, and the restore of each set (with
# the tree). The window runs under the offscreen platform with its real pump and progress
# window. Each job runs five times each way, alternately, and the best times are compared (the
# machine may be busy with other work): for the whole process, and for the window's work alone
# (from its first click on, without the program's start, which pavek-cli hardly has).
# Usage: bench/window-vs-cli.sh [build directory] [scratch directory]
set -eu
build=$(cd "${1:-build}" && pwd)
scratch=${2:-$(mktemp -d)}
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
window="$build/bench/pavek_window_run"
cli="$build/cli/pavek-cli"
export QT_QPA_PLATFORM=offscreen

if [ ! -d "$scratch/src/big" ]; then
  mkdir -p "$scratch/src/big"
  for i in 1 2 3 4; do head -c 67108864 /dev/urandom >"$scratch/src/big/part$i.bin"; done
fi
if [ ! -d "$scratch/src/small" ]; then
  python3 - "$scratch/src/small" <<'PY'
import os, random, sys
random.seed(20000)
for d in range(200):
    folder = os.path.join(sys.argv[1], f"dir{d:03}")
    os.makedirs(folder)
    for f in range(100):
        with open(os.path.join(folder, f"file{f:03}.txt"), "wb") as out:
            out.write(os.urandom(random.randint(200, 4000)))
PY
fi

# Seconds taken by a command, its output kept in $scratch/last.log.
seconds() {
  start=$(date +%s.%N)
  "$@" >"$scratch/last.log" 2>&1 || { cat "$scratch/last.log" >&2; exit 1; }
  end=$(date +%s.%N)
  awk "BEGIN { print $end - $start }"
}
best() { printf '%s\n' "$@" | sort -g | sed -n 1p; }
fresh() { rm -rf "$1" && mkdir -p "$1"; }

work() { sed -n 's/^work //p' "$scratch/last.log"; }
ratio() { awk "BEGIN { print $1 / $2 }"; }

for tree in big small; do
  w=""; c=""; wr=""; cr=""; ww=""; wwr=""
  for round in 1 2 3 4 5; do
    fresh "$scratch/win-set"; fresh "$scratch/cli-set"
    w="$w $(seconds "$window" backup "$scratch/src" "$tree" "$scratch/win-set")"
    ww="$ww $(work)"
    c="$c $(cd "$scratch/src" && seconds "$cli" backup --recurse --tree --to "$scratch/cli-set" "$tree")"
    fresh "$scratch/win-out"; fresh "$scratch/cli-out"
    wr="$wr $(seconds "$window" restore "$scratch/win-set" "$scratch/win-out")"
    wwr="$wwr $(work)"
    cr="$cr $(seconds "$cli" restore --tree "$scratch/cli-set/pak.001" "$scratch/cli-out")"
  done
  diff -r "$scratch/src/$tree" "$scratch/win-out/$tree" >/dev/null
  diff -r "$scratch/src/$tree" "$scratch/cli-out/$tree" >/dev/null
  wb=$(best $w); cb=$(best $c); wrm=$(best $wr); crm=$(best $cr)
  wwb=$(best $ww); wwrm=$(best $wwr)
  printf '%-6s backup  window %6.2f s (work %6.2f s)  pavek-cli %6.2f s  ratio %.2f (work %.2f)\n' \
    "$tree" "$wb" "$wwb" "$cb" "$(ratio "$wb" "$cb")" "$(ratio "$wwb" "$cb")"
  printf '%-6s restore window %6.2f s (work %6.2f s)  pavek-cli %6.2f s  ratio %.2f (work %.2f)\n' \
    "$tree" "$wrm" "$wwrm" "$crm" "$(ratio "$wrm" "$crm")" "$(ratio "$wwrm" "$crm")"
done
[ -n "${2:-}" ] || rm -rf "$scratch"
