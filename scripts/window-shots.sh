#!/usr/bin/env bash
# Pictures of the real window for docs/, in French and in English: the main window at two
# sizes, the progress window and the end-of-backup box, taken on a virtual X server with a
# window manager and driven as a person would, by keys and clicks. A developer's tool: it needs
# Xvfb, openbox, xdotool and ImageMagick (apt-get install xvfb openbox xdotool imagemagick).
#
#   scripts/window-shots.sh [BUILD_DIR] [OUTPUT_FOLDER]     (defaults: build, docs)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
display=:$((60 + RANDOM % 200))
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# A tree of its own, so the pictures show no folder of the machine; more than one 360K disk.
make_tree() {
  rm -rf "$work/c" "$work/shelf" "$work/home"
  mkdir -p "$work/c/docs/rapports/2026" "$work/c/photos" "$work/shelf" "$work/home" "$work/d"
  printf 'Cher ami,\n' >"$work/c/docs/lettre.txt"
  printf 'notes\n' >"$work/c/docs/notes.txt"
  head -c 40000 /dev/urandom | base64 >"$work/c/docs/rapports/2026/budget-annuel-du-service-comptabilite.ods"
  head -c 200000 /dev/urandom >"$work/c/docs/rapports/2026/bilan.pdf"
  head -c 300000 /dev/urandom >"$work/c/photos/plage.jpg"
  head -c 250000 /dev/urandom >"$work/c/photos/montagne.jpg"
  printf '4\nc:\\docs\\lettre.txt\nc:\\docs\\notes.txt\nc:\\docs\\rapports\\2026\\budget-annuel-du-service-comptabilite.ods\nc:\\[photos]\n' \
    >"$work/c/travail.sel"
}

shot() {  # NAME WINDOW: the window with its frame
  sleep 0.8
  import -frame -window "$2" "$out/$1.png"
  echo "wrote $out/$1.png"
}

visible() {  # the newest visible window whose name matches
  xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1
}

run_language() {  # LANG SUFFIX LOAD_KEY
  local lang=$1 suffix=$2 load=$3
  make_tree
  (cd "$work" && exec env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$lang" HOME="$work/home" \
     XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=xcb \
     PAVEK_DRIVES="a=shelf:$work/shelf@360K;c=$work/c;d=$work/d" "$build/shell/pavek" \
     >"$work/pavek-$suffix.log" 2>&1) &
  local pavek=$!
  pids+=($pavek)
  local window
  window=$(xdotool search --sync --onlyvisible --name '^PAVEK Backup/Restore$' | head -1)
  xdotool windowactivate --sync "$window"
  sleep 0.5
  # The selection file, through the load button's mnemonic and the file dialog.
  xdotool key --window "$window" "alt+$load"
  sleep 1.5
  xdotool type --delay 15 "$work/c/travail.sel"
  xdotool key Return
  sleep 1
  # Drive c, then into c:\docs (a double click browses).
  xdotool mousemove --window "$window" 156 72 click 1
  sleep 0.6
  xdotool mousemove --window "$window" 236 75 click --repeat 2 --delay 80 1
  shot "main-window$suffix" "$window"
  xdotool windowsize "$window" 1000 660
  shot "main-window-large$suffix" "$window"
  # Backup: the first disk, then each next one as it is asked for. At the second request the
  # progress window is moved clear of the request's box and taken.
  xdotool windowactivate --sync "$window"
  xdotool key --window "$window" alt+k
  local requests=0 taken=0 box="" request progress
  for _ in $(seq 1 60); do
    sleep 0.5
    box=$(visible '^(Backup|Restauration|Restore) [^/]+$' || true)
    [[ -n $box ]] && break
    request=$(visible '^(Requete|Request)$' || true)
    [[ -z $request ]] && continue
    requests=$((requests + 1))
    progress=$(visible '^Install$' || true)
    if [[ $requests -ge 2 && $taken == 0 && -n $progress ]]; then
      xdotool windowmove "$progress" 60 60
      shot "progress-window$suffix" "$progress"
      taken=1
    fi
    xdotool windowactivate --sync "$request" key Return
  done
  if [[ -n $box ]]; then
    xdotool windowactivate --sync "$box"
    sleep 1.5
    shot "end-of-backup$suffix" "$box"
  fi
  kill "$pavek" 2>/dev/null || true
  wait "$pavek" 2>/dev/null || true
}

run_language fr_FR.UTF-8 "" h
run_language en_US.UTF-8 "-en" l
