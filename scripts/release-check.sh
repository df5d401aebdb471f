#!/usr/bin/env bash
# Tries each package of a release folder (default dist/) the way its user
# would: the checksums first, and every archive's entries in sorted order;
# then the Debian package, checked by lintian (no error, and no warning but
# those docs/RELEASE.md names), its dependency on the C library, and installed
# with dpkg -i; the tarball unpacked in a fresh folder; the Windows zip
# unpacked and its programs run under Wine; the FreeDOS package checked as
# FreeDOS describes a package (scripts/check-freedos-package.py), unpacked as
# its package tools install it and its programs run from BIN in DOSBox; the
# page in one file opened in headless Chromium. In each package,
# palvorin-upgrade converts the 121 sample and the old-layout sample, each in
# a fresh folder, and a second run there changes nothing; upgrade121 converts
# the 121 sample, and upgradeold then upgrade121 the old-layout one, printing
# nothing. Every run must end with status 0, and the folder must hold exactly
# the files of samples/expected/. Needs root (dpkg -i), lintian, wine, dosbox,
# unzip, python3, and for the page node and chromium with web/node_modules
# (scripts/build-web.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dist=$(cd "${1:-$top/dist}" && pwd)
work=$(mktemp -d)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then dpkg -r palvorin-upgrade >/dev/null; fi
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "release check failed: $*" >&2
  exit 1
}

run_quietly() {  # run_quietly DIRECTORY COMMAND...: status 0 and no output
  local directory=$1 output status=0
  shift
  output=$(cd "$directory" && "$@" </dev/null) || status=$?
  [ "$status" = 0 ] || fail "$* ended with status $status in $directory"
  [ -z "$output" ] || fail "$* printed: $output"
}

run_converting() {  # run_converting DIRECTORY COMMAND...: status 0; its one line is shown
  local directory=$1 output status=0
  shift
  output=$(cd "$directory" && "$@" </dev/null) || status=$?
  [ "$status" = 0 ] || fail "$* ended with status $status in $directory: $output"
  echo "$output" | sed "s|^|  $(basename "$directory"): |"
}

same_folder() {  # same_folder EXPECTED FOLDER WHAT
  diff -r "$1" "$2" >/dev/null || fail "$3 left other files"
}

# try_package LABEL PALVORIN-UPGRADE UPGRADE121 UPGRADEOLD (each a command:
# one word, or words joined by spaces)
try_package() {
  local label=$1 palvorin_upgrade=$2 upgrade121=$3 upgradeold=$4
  local folder=$work/$label layout
  mkdir -p "$folder"
  echo "$label:"
  for layout in 121 old; do
    cp -r "$top/samples/$layout" "$folder/$layout-by-palvorin-upgrade"
    # shellcheck disable=SC2086  # the commands are words
    run_converting "$folder/$layout-by-palvorin-upgrade" $palvorin_upgrade
    same_folder "$top/samples/expected/$layout" "$folder/$layout-by-palvorin-upgrade" "$label: palvorin-upgrade on the $layout sample"
    # shellcheck disable=SC2086
    run_converting "$folder/$layout-by-palvorin-upgrade" $palvorin_upgrade
    same_folder "$top/samples/expected/$layout" "$folder/$layout-by-palvorin-upgrade" "$label: palvorin-upgrade run again"
  done
  cp -r "$top/samples/121" "$folder/121"
  # shellcheck disable=SC2086
  run_quietly "$folder/121" $upgrade121
  same_folder "$top/samples/expected/121" "$folder/121" "$label: upgrade121"
  cp -r "$top/samples/old" "$folder/old"
  # shellcheck disable=SC2086
  run_quietly "$folder/old" $upgradeold
  # shellcheck disable=SC2086
  run_quietly "$folder/old" $upgrade121
  same_folder "$top/samples/expected/old" "$folder/old" "$label: upgradeold, upgrade121"
  echo "$label: both samples converted as expected"
}

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "the checksums do not match"
echo "SHA256SUMS: every package matches"

# Every archive's entries in sorted order, as tar --sort=name gives them (by
# the components of their paths), not in the order a folder listed them.
in_order() {  # in_order WHAT: the entry names on standard input are sorted
  python3 -c '
import sys
names = [line.rstrip("\n") for line in sys.stdin]
sys.exit(names != sorted(names, key=lambda name: name.removeprefix("./").rstrip("/").split("/")))' ||
    fail "the entries of $1 are not in sorted order"
}
tar -tzf "$dist"/palvorin-upgrade-*-linux-x86_64.tar.gz | in_order "the tarball"
dpkg-deb --fsys-tarfile "$dist"/palvorin-upgrade_*.deb | tar -t | in_order "the Debian package's files"
dpkg-deb --ctrl-tarfile "$dist"/palvorin-upgrade_*.deb | tar -t | in_order "the Debian package's control files"
for zip in "$dist"/*.zip; do
  unzip -Z1 "$zip" | in_order "$(basename "$zip")"
done
unzip -p "$dist/pvupgrd.zip" SOURCE/PVUPGRD/SOURCES.ZIP >"$work/sources.zip"
unzip -Z1 "$work/sources.zip" | in_order "pvupgrd.zip's SOURCE/PVUPGRD/SOURCES.ZIP"
echo "every archive's entries are in sorted order"

deb=$(ls "$dist"/palvorin-upgrade_*.deb)
# lintian's whole say, notes (I:) too; an error fails, and so does a warning
# that docs/RELEASE.md does not name (its lines "- `TAG` (warning): why").
allowed=$(sed -n 's/^- `\([a-z0-9-]*\)` (warning):.*/\1/p' "$top/docs/RELEASE.md")
report=$(lintian --display-info --fail-on none --tag-display-limit 0 "$deb" 2>"$work/lintian.err") ||
  fail "lintian did not run on $(basename "$deb"): $(cat "$work/lintian.err")"
echo "lintian $(basename "$deb"):"
echo "${report:-  (nothing)}" | sed 's/^/  /'
while read -r kind _ tag _; do
  case $kind in
    E:) fail "lintian: the error $tag" ;;
    W:) grep -qxF "$tag" <<<"$allowed" || fail "lintian: the warning $tag, which docs/RELEASE.md does not name" ;;
  esac
done <<<"$report"
# The programs need the C library they were linked against, in the version
# that dpkg-shlibdeps found (debian/control: ${shlibs:Depends}).
depends=$(dpkg-deb -f "$deb" Depends)
grep -Eq '(^|, )libc6 \(>= [0-9][0-9.]*\)' <<<"$depends" ||
  fail "the Debian package does not depend on the C library (Depends: $depends)"
echo "Depends: $depends"
contents=$(dpkg-deb --contents "$deb")
for file in /usr/bin/palvorin-upgrade /usr/bin/upgrade121 /usr/bin/upgradeold \
  /usr/share/doc/palvorin-upgrade/copyright /usr/share/doc/palvorin-upgrade/changelog.Debian.gz \
  /usr/share/man/man1/palvorin-upgrade.1.gz /usr/share/man/man1/upgrade121.1.gz /usr/share/man/man1/upgradeold.1.gz; do
  grep -q " \.$file\$" <<<"$contents" || fail "the Debian package has no $file"
done
version=$(sed -n 's/^project(palvorin_upgrade VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
python3 "$top/scripts/check-freedos-package.py" "$dist/pvupgrd.zip" "$version" BIN/PVUPGRD.COM BIN/UPGRD121.COM \
  BIN/UPGRDOLD.COM DOC/PVUPGRD/README.TXT DOC/PVUPGRD/LICENSE.TXT || fail "pvupgrd.zip is not a FreeDOS package"
echo "pvupgrd.zip: a FreeDOS package"
unzip -l "$dist/pvupgrd.zip" | sed 's/^/  /'
unzip -p "$dist/pvupgrd.zip" APPINFO/PVUPGRD.LSM | tr -d '\r' | sed 's/^/  /'

dpkg -i "$deb" >/dev/null
installed=yes
try_package deb /usr/bin/palvorin-upgrade /usr/bin/upgrade121 /usr/bin/upgradeold
dpkg -r palvorin-upgrade >/dev/null
installed=no

mkdir "$work/tarball"
tar -xzf "$dist"/palvorin-upgrade-*-linux-x86_64.tar.gz -C "$work/tarball"
bin=$(echo "$work"/tarball/palvorin-upgrade-*-linux-x86_64/bin)
for program in palvorin-upgrade upgrade121 upgradeold; do
  LC_ALL=C readelf -lW "$bin/$program" | grep -q INTERP && fail "the tarball's $program is not static"
done
try_package tarball "$bin/palvorin-upgrade" "$bin/upgrade121" "$bin/upgradeold"

mkdir "$work/windows"
(cd "$work/windows" && unzip -q "$dist"/palvorin-upgrade-*-win64.zip)
# A Wine prefix of its own, and one Wine server kept for all the runs.
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all
wine wineboot -i >/dev/null 2>&1
wineserver -p || true  # already running: it stays
try_package windows "wine $work/windows/palvorin-upgrade.exe" "wine $work/windows/upgrade121.exe" "wine $work/windows/upgradeold.exe"

# Installed as FreeDOS's package tools install it: unpacked into the DOS
# folder (%DOSDIR%), the programs then in its BIN.
mkdir "$work/dos"
(cd "$work/dos" && unzip -q "$dist/pvupgrd.zip")
try_package dos "$top/scripts/dosbox-run.sh $work/dos/BIN/PVUPGRD.COM" "$top/scripts/dosbox-run.sh $work/dos/BIN/UPGRD121.COM" \
  "$top/scripts/dosbox-run.sh $work/dos/BIN/UPGRDOLD.COM"

node "$top/web/tests/release-page.mjs" "$(ls "$dist"/palvorin-upgrade-*.html)"
