#!/usr/bin/env bash
# Takes screenshots of the main window at two sizes, of the progress window (backup and
# restore) and of the end-of-backup box into a folder, under the offscreen platform or, with
# --xvfb, on a virtual X server.
#
#   scripts/screenshot.sh [--xvfb] [--update-docs] [OUTPUT_FOLDER]
#
# OUTPUT_FOLDER defaults to screenshots/ in the build directory; --update-docs also copies the
# pictures into docs/. The build directory is $PAVEK_BUILD_DIR, else build-gui.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PAVEK_BUILD_DIR:-$root/build-gui}
out=
mode=offscreen
update_docs=0
for arg in "$@"; do
  case "$arg" in
    --xvfb) mode=xvfb ;;
    --update-docs) update_docs=1 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    -*) echo "unknown option: $arg" >&2; exit 2 ;;
    *) out=$arg ;;
  esac
done

out=${out:-$build/screenshots}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" --target pavek_screenshot -j8 >/dev/null

# A few drives of our own, so the picture does not show the machine's folders.
drives=$(mktemp -d)
trap 'rm -rf "$drives"' EXIT
mkdir -p "$drives/a" "$drives/c/docs/rapports/2026" "$drives/c/photos" "$drives/d"
printf 'Cher ami,\n' >"$drives/c/docs/lettre.txt"
printf 'budget\n' >"$drives/c/docs/rapports/2026/budget-annuel-du-service-comptabilite.ods"
printf 'notes\n' >"$drives/c/docs/notes.txt"
export PAVEK_DRIVES="a=$drives/a@1.44M;c=$drives/c;d=$drives/d"
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [[ $mode == xvfb ]]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 1; }
  xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
    "$build/shell/pavek_screenshot" "$out"
else
  QT_QPA_PLATFORM=offscreen "$build/shell/pavek_screenshot" "$out" 2> >(grep -v propagateSizeHints >&2)
fi

if [[ $update_docs == 1 ]]; then
  mkdir -p "$root/docs"
  for picture in main-window main-window-large progress-window progress-window-restore end-of-backup; do
    cp "$out/$picture.png" "$root/docs/$picture.png"
    echo "updated docs/$picture.png"
  done
fi
