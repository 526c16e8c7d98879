#!/usr/bin/env bash
# Writes seeds for whole_set_fuzz: small sets made by pavek-cli (raw, compressed, protected,
# over several 4 KB disks), packed the way the target reads its input.
# Usage: fuzz/make_set_corpus.sh PAVEK_CLI OUTPUT_FOLDER
set -euo pipefail
cli=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/d/sub"
printf 'bonjour\n' >"$work/src/d/a.txt"
head -c 1500 /dev/zero | tr '\0' 'x' >"$work/src/d/sub/b.txt"
seq 1 700 >"$work/src/d/c.txt"
: >"$work/src/d/empty"
# What the attribute record keeps: links of each kind, an empty directory, a FIFO, a hard
# link, a backslash in a name, modes and times.
ln -s a.txt "$work/src/d/link"
ln -s /nowhere "$work/src/d/dangling"
mkdir -p "$work/src/d/void"
mkfifo "$work/src/d/pipe"
ln "$work/src/d/a.txt" "$work/src/d/sub/a-again.txt"
printf 'x\n' >"$work/src/d/back\\slash"
chmod 4750 "$work/src/d/sub/b.txt"
touch -d '2150-01-01 00:00:00.5' "$work/src/d/c.txt"
printf 'secret\n' >"$work/code"
n=0
for flags in "" "--compress" "--protect --code-file $work/code" \
  "--compress --protect --code-file $work/code" "--tree" "--tree --compress"; do
  for size in 4096 65536; do
    n=$((n + 1))
    rm -rf "$work/to" && mkdir "$work/to"
    # shellcheck disable=SC2086
    (cd "$work/src" && "$cli" backup --recurse $flags --quiet --disk-size "$size" \
      --to "$work/to" d >/dev/null 2>&1) || continue
    code=""
    case "$flags" in *--protect*) code=secret ;; esac
    python3 - "$work/to" "$code" "$out/set-$n" <<'PY'
import os, struct, sys
folder, code, target = sys.argv[1], sys.argv[2].encode(), sys.argv[3]
names = sorted(os.listdir(folder))[:4]
volumes = [open(os.path.join(folder, n), 'rb').read() for n in names]
if not volumes or any(len(v) > 65535 for v in volumes[:-1]):
    sys.exit(0)
flags = (len(volumes) - 1) | (4 if code else 0)
data = bytes([flags]) + ((bytes([len(code)]) + code) if code else b'')
data += b''.join(struct.pack('<H', len(v)) for v in volumes[:-1]) + b''.join(volumes)
open(target, 'wb').write(data)
PY
  done
done
ls "$out" | wc -l
