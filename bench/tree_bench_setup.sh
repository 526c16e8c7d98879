# Sourced by the tree benches: bench/NAME.sh [build-dir] [tree]. Sets cli, runs, scratch (removed
# at the end), tree (a copy of /usr/share/doc and /usr/include by default), files and bytes, and
# gives median and ratio. The caller sets bench_name first and passes its arguments.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
cli=$build/cli/pavek-cli
[ -x "$cli" ] || { echo "pavek-cli not built in $build" >&2; exit 1; }
runs=${PAVEK_BENCH_RUNS:-5}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pavek-$bench_name-bench-XXXXXX")
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
tree=${2:-}
if [ -z "$tree" ]; then
  tree=$scratch/tree
  mkdir "$tree"
  for d in /usr/share/doc /usr/include; do
    [ -d "$d" ] && cp -r "$d" "$tree/"
  done
fi
tree=$(cd "$tree" && pwd)
files=$(find "$tree" -type f | wc -l)
bytes=$(du -sb "$tree" | cut -f1)

# Median wall time in seconds of $runs runs of a command; the folder $2 is emptied (and the
# page cache's dirty pages written) before each run, outside the time, and the command $3,
# when given, run then too.
median() {
  local cmd=$1 clean=$2 before=${3:-} times=()
  for ((i = 0; i < runs; i++)); do
    chmod -R u+w "$clean" 2>/dev/null || true
    rm -rf "$clean" && mkdir -p "$clean" && sync
    [ -z "$before" ] || eval "$before"
    local start end
    start=$(date +%s%N)
    (eval "$cmd") >/dev/null 2>"$scratch/err" || { echo "failed: $cmd" >&2; tail -3 "$scratch/err" >&2; }
    end=$(date +%s%N)
    times+=("$(((end - start) / 1000))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e6 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
