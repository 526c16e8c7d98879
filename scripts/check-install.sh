#!/usr/bin/env bash
# Checks the program installs like a Debian desktop program: a staged `cmake --install` with
# the expected files, valid desktop and AppStream files, readable man pages, pictures that
# match their script, the Debian package's contents and dependencies, and the package itself
# installed, started and removed again (dpkg -i / dpkg -r, as root or through sudo).
# Usage: scripts/check-install.sh   (build directory: $PAVEK_BUILD_DIR, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
scripts/install-deps.sh
build=${PAVEK_BUILD_DIR:-build}
jobs=${PAVEK_JOBS:-$(nproc)}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pavek-check-install.XXXXXX")
installed=no
as_root=()
cleanup() {
  if [ "$installed" = yes ]; then "${as_root[@]}" dpkg -r pavek >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "check-install: $*" >&2
  exit 1
}
step() { echo "== $*"; }

step "build ($build)"
cmake -S . -B "$build" -DPAVEK_GUI=ON >/dev/null
cmake --build "$build" -j"$jobs" --target pavek pavek-cli pavek_man_pages pavek_changelog >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

head -1 packaging/changelog | grep -q "^pavek ($version) " ||
  fail "packaging/changelog does not begin with version $version"

step "pictures drawn by resources/draw_images.py"
python3 resources/draw_images.py "$scratch/pictures"
(cd "$scratch/pictures" && find . -type f -printf '%P\n') | sort | while read -r picture; do
  cmp -s "$scratch/pictures/$picture" "resources/$picture" ||
    fail "resources/$picture differs from what resources/draw_images.py draws"
done

id=fr.dorvel.Pavek
expected_files() {
  cat <<LIST
usr/bin/pavek
usr/bin/pavek-cli
usr/share/applications/$id.desktop
usr/share/doc/pavek/README.md
usr/share/doc/pavek/changelog.gz
usr/share/doc/pavek/copyright
usr/share/icons/hicolor/128x128/apps/$id.png
usr/share/icons/hicolor/16x16/apps/$id.png
usr/share/icons/hicolor/256x256/apps/$id.png
usr/share/icons/hicolor/32x32/apps/$id.png
usr/share/icons/hicolor/48x48/apps/$id.png
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/en/man1/pavek-cli.1.gz
usr/share/man/en/man1/pavek.1.gz
usr/share/man/man1/pavek-cli.1.gz
usr/share/man/man1/pavek.1.gz
usr/share/metainfo/$id.metainfo.xml
LIST
}
expected_files | sort >"$scratch/expected"

step "cmake --install into a staging directory"
stage=$scratch/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
(cd "$stage" && find . -type f -o -type l) | sed 's#^\./##' | sort >"$scratch/staged"
diff -u "$scratch/expected" "$scratch/staged" || fail "the staged file list is not the expected one"

step "desktop entry and AppStream file"
desktop-file-validate "$stage/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$id.metainfo.xml"
grep -q "<release version=\"$version\"" "$stage/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream release is not version $version"
for size in 16 32 48 128 256; do
  python3 - "$stage/usr/share/icons/hicolor/${size}x$size/apps/$id.png" "$size" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
if data[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", data[16:24]) != (size, size):
    sys.exit("%s is not a %d x %d PNG" % (sys.argv[1], size, size))
PY
done

step "man pages"
for page in pavek pavek-cli; do
  # French pages by default, English ones beside them.
  for lang in man1:NOM en/man1:NAME; do
    file=$stage/usr/share/man/${lang%%:*}/$page.1.gz
    warnings=$(zcat "$file" | LC_ALL=C.UTF-8 groff -man -ww -z -K utf8 2>&1)
    [ -z "$warnings" ] || fail "$file: $warnings"
    shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null)
    grep -q "^${lang#*:}" <<<"$shown" || fail "man -l $file shows nothing"
  done
done

step "the staged programs answer --version"
[ "$("$stage/usr/bin/pavek-cli" --version)" = "pavek-cli (PAVEK Backup/Restore) $version" ] ||
  fail "staged pavek-cli --version"
[ "$(QT_QPA_PLATFORM=offscreen "$stage/usr/bin/pavek" --version)" = "pavek (PAVEK Backup/Restore) $version" ] ||
  fail "staged pavek --version"

step "cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$scratch/deb" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$scratch/deb/pavek_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package $deb"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's#^\./##' | sort >"$scratch/packaged"
diff -u "$scratch/expected" "$scratch/packaged" || fail "the package's file list is not the expected one"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-translations-l10n libudisks2-0 libmount1; do
  case ", $depends" in *", $needed"*) ;; *) fail "the package does not depend on $needed: $depends" ;; esac
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

step "dpkg -i, start, dpkg -r"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "check-install: neither root nor sudo; the package is not installed here." >&2
    exit 0
  fi
fi
if dpkg-query -W -f='${Status}' pavek 2>/dev/null | grep -q 'install ok installed'; then
  fail "a pavek package is installed already; remove it first (dpkg -r pavek)"
fi
# Another install may hold the dpkg lock for a while: wait for it, never break it.
dpkg_retrying() {
  local tries=0
  until "${as_root[@]}" dpkg "$@" >"$scratch/dpkg.log" 2>&1; do
    if grep -q "lock" "$scratch/dpkg.log" && [ $tries -lt 30 ]; then
      tries=$((tries + 1))
      sleep 10
    else
      cat "$scratch/dpkg.log" >&2
      return 1
    fi
  done
}
installed=yes
dpkg_retrying -i "$deb" || fail "dpkg -i failed"
[ "$(/usr/bin/pavek-cli --version)" = "pavek-cli (PAVEK Backup/Restore) $version" ] ||
  fail "installed pavek-cli --version"
[ "$(QT_QPA_PLATFORM=offscreen /usr/bin/pavek --version)" = "pavek (PAVEK Backup/Restore) $version" ] ||
  fail "installed pavek --version"
for page in pavek pavek-cli; do
  [ "$(man -w "$page" 2>/dev/null)" = "/usr/share/man/man1/$page.1.gz" ] || fail "man $page finds no page"
  [ "$(man -L en -w "$page" 2>/dev/null)" = "/usr/share/man/en/man1/$page.1.gz" ] ||
    fail "man -L en $page finds no English page"
done
mkdir -p "$scratch/drive-a" "$scratch/drive-c"
status=0
PAVEK_DRIVES="a=$scratch/drive-a;c=$scratch/drive-c" QT_QPA_PLATFORM=offscreen \
  timeout -s TERM 3 /usr/bin/pavek >"$scratch/pavek.log" 2>&1 || status=$?
[ $status -eq 124 ] || { cat "$scratch/pavek.log" >&2; fail "the installed pavek ended early (status $status)"; }
dpkg_retrying -r pavek || fail "dpkg -r failed"
installed=no
for file in /usr/bin/pavek /usr/bin/pavek-cli "/usr/share/applications/$id.desktop"; do
  [ ! -e "$file" ] || fail "$file is still there after dpkg -r"
done
echo "check-install: all good"
