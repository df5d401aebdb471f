#!/usr/bin/env bash
# Tries each package of a release folder (default dist/) the way its user
# would: the checksums first; then the Debian package installed with dpkg -i,
# the tarball unpacked in a fresh folder, the Windows zip unpacked and its
# programs run under Wine, the DOS zip unpacked and its programs run in
# DOSBox. Each runs upgrade121 on the 121 sample, and upgradeold then
# upgrade121 on the old-layout sample, in fresh folders: every run must end
# with status 0 and print nothing, and the folder must hold exactly the files
# of samples/expected/; then palvorin-upgrade alone on each sample, which must
# end with status 0 and leave the same files. Needs root (dpkg -i), wine and dosbox.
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

# try_package LABEL UPGRADE121-COMMAND UPGRADEOLD-COMMAND PALVORIN-UPGRADE-COMMAND
# (each one word, or words joined by spaces)
try_package() {
  local label=$1 upgrade121=$2 upgradeold=$3 palvorin_upgrade=$4
  local folder=$work/$label
  mkdir -p "$folder"
  cp -r "$top/samples/121" "$folder/121"
  # shellcheck disable=SC2086  # the commands are words
  run_quietly "$folder/121" $upgrade121
  diff -r "$top/samples/expected/121" "$folder/121" >/dev/null || fail "$label: upgrade121 left other files"
  cp -r "$top/samples/old" "$folder/old"
  # shellcheck disable=SC2086
  run_quietly "$folder/old" $upgradeold
  # shellcheck disable=SC2086
  run_quietly "$folder/old" $upgrade121
  diff -r "$top/samples/expected/old" "$folder/old" >/dev/null || fail "$label: upgradeold, upgrade121 left other files"
  # palvorin-upgrade tells the layout and says so: status 0 and the same files.
  local sample status
  for sample in 121 old; do
    cp -r "$top/samples/$sample" "$folder/any-$sample"
    status=0
    # shellcheck disable=SC2086
    (cd "$folder/any-$sample" && $palvorin_upgrade </dev/null >/dev/null) || status=$?
    [ "$status" = 0 ] || fail "$label: palvorin-upgrade ended with status $status on the $sample sample"
    diff -r "$top/samples/expected/$sample" "$folder/any-$sample" >/dev/null ||
      fail "$label: palvorin-upgrade left other files from the $sample sample"
  done
  echo "$label: both samples converted as expected, by the two programs and by palvorin-upgrade"
}

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "the checksums do not match"
echo "SHA256SUMS: every package matches"

deb=$(ls "$dist"/palvorin-upgrade_*_amd64.deb)
dpkg -i "$deb" >/dev/null
installed=yes
try_package deb /usr/bin/upgrade121 /usr/bin/upgradeold /usr/bin/palvorin-upgrade
dpkg -r palvorin-upgrade >/dev/null
installed=no

mkdir "$work/tarball"
tar -xzf "$dist"/palvorin-upgrade-*-linux-x86_64.tar.gz -C "$work/tarball"
bin=$(echo "$work"/tarball/palvorin-upgrade-*-linux-x86_64/bin)
for program in upgrade121 upgradeold palvorin-upgrade; do
  LC_ALL=C readelf -lW "$bin/$program" | grep -q INTERP && fail "the tarball's $program is not static"
done
try_package tarball "$bin/upgrade121" "$bin/upgradeold" "$bin/palvorin-upgrade"

mkdir "$work/windows"
(cd "$work/windows" && unzip -q "$dist"/palvorin-upgrade-*-win64.zip)
# A Wine prefix of its own, and one Wine server kept for all the runs.
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all
wine wineboot -i >/dev/null 2>&1
wineserver -p || true  # already running: it stays
try_package windows "wine $work/windows/upgrade121.exe" "wine $work/windows/upgradeold.exe" \
  "wine $work/windows/palvorin-upgrade.exe"

mkdir "$work/dos"
(cd "$work/dos" && unzip -q "$dist"/palvorin-upgrade-*-dos.zip)
try_package dos "$top/hosts/dos/dosbox-run.sh $work/dos/UPGRD121.COM" "$top/hosts/dos/dosbox-run.sh $work/dos/UPGRDOLD.COM" \
  "$top/hosts/dos/dosbox-run.sh $work/dos/PVUPGRD.COM"
