#!/usr/bin/env bash
# Brings the window's translation file up to date with the texts of the code: new texts come in
# unfinished (to translate), texts gone from the code go out. French is the source language.
# Usage: scripts/update-translations.sh [TS_FILE]   (default: resources/translations/pavek_en.ts)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ts=${1:-$root/resources/translations/pavek_en.ts}
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
cd "$root"
"$lupdate" -silent -I . -no-obsolete -locations none -source-language fr_FR -target-language en_GB \
  -extensions cpp,h mainwindow progress qtui shell -ts "$ts"
