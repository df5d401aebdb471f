#!/usr/bin/env bash
# One release for every host, in dist/ (or DIST_DIR):
#
#   palvorin-upgrade_<version>_amd64.deb          programs linked dynamically
#                                                 against Debian's C library,
#                                                 manual pages
#   palvorin-upgrade-<version>-linux-x86_64.tar.gz  static programs (musl) for
#                                                 any x86-64 Linux, manual
#                                                 pages, README.md
#   palvorin-upgrade-<version>-win64.zip          the three .exe files, README.TXT
#   palvorin-upgrade-<version>-dos.zip            the three .COM files, README.TXT
#   SHA256SUMS
#
# Reproducible: the same commit built twice, in any folder, gives the same
# bytes. Every time stamp is the last commit's (SOURCE_DATE_EPOCH), archive
# entries are sorted and owned by root, and the programs carry no build
# paths, build ids or link times.
#
# Needs (Debian): cmake g++ musl-tools dpkg-dev g++-mingw-w64-x86-64-posix
# gcc-multilib g++-multilib groff-base zip git. Build folders: RELEASE_BUILD_DIR
# (default build-release/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dist=${DIST_DIR:-$top/dist}
build=${RELEASE_BUILD_DIR:-$top/build-release}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct)}
export TZ=UTC LC_ALL=C
umask 022
version=$(sed -n 's/^project(palvorin_upgrade VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
name=palvorin-upgrade-$version

rm -rf "$dist" "$build"
mkdir -p "$dist" "$build/stage"

configure_and_build() {  # configure_and_build PRESET: the build of CMakePresets.json, without tests
  cmake -S "$top" -B "$build/$1" --preset "$1" -DUPGRADE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build/$1" -j 2 >/dev/null
}

# Every file of a staged folder gets the commit's time and plain modes.
normalize() {  # normalize FOLDER
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -type f \( -name upgrade121 -o -name upgradeold -o -name palvorin-upgrade \) -exec chmod 755 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

zip_folder() {  # zip_folder FOLDER ZIP: the folder's files at the top of the zip
  normalize "$1"
  (cd "$1" && find . -type f | sed 's|^\./||' | sort | zip -X -9 -q -@ "$2")
}

# The manual pages as plain text of at most 80 columns, each line ended by CR LF.
manual_text() {
  local page
  for page in palvorin-upgrade upgrade121 upgradeold; do
    groff -t -man -Tascii -P-c -P-b -P-u -rLL=78n "$top/man/$page.1"
  done
}

with_crlf() { sed 's/$/\r/'; }

# 1. The static Linux programs: musl, or no release.
configure_and_build static
grep -q '^UPGRADE_MUSL_SPECS:.*musl-gcc.specs' "$build/static/CMakeCache.txt" ||
  { echo "release.sh: musl is not installed (Debian: musl-tools)" >&2; exit 1; }
linux=$build/stage/$name-linux-x86_64
cmake --install "$build/static" --prefix "$linux" --strip >/dev/null
cp "$top/README.md" "$linux/"
normalize "$linux"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  -C "$build/stage" -cf - "$(basename "$linux")" | gzip -9n >"$dist/$name-linux-x86_64.tar.gz"

# 2. The Debian package: Debian's C library, linked dynamically.
configure_and_build deb
(cd "$build/deb" && cpack -G DEB >/dev/null)
cp "$build/deb"/palvorin-upgrade_*_amd64.deb "$dist/"

# 3. Windows: MinGW-w64, x86-64, static.
configure_and_build windows
windows=$build/stage/windows
cmake --install "$build/windows" --prefix "$build/windows/install" --strip >/dev/null
mkdir -p "$windows"
cp "$build/windows/install/bin/palvorin-upgrade.exe" "$build/windows/install/bin/upgrade121.exe" \
  "$build/windows/install/bin/upgradeold.exe" "$windows/"
{ sed "s/@VERSION@/$version/" "$top/packaging/README-windows.txt"; manual_text; } | with_crlf >"$windows/README.TXT"
zip_folder "$windows" "$dist/$name-win64.zip"

# 4. DOS: flat .COM files, and a README.TXT that DOS reads: an 8.3 name,
# plain ASCII, lines of at most 80 characters, CR LF.
configure_and_build dos
dos=$build/stage/dos
mkdir -p "$dos"
cp "$build/dos/PVUPGRD.COM" "$build/dos/UPGRD121.COM" "$build/dos/UPGRDOLD.COM" "$dos/"
{ sed "s/@VERSION@/$version/" "$top/packaging/README-dos.txt"; manual_text; } | with_crlf >"$dos/README.TXT"
if LC_ALL=C grep -q -P '[^\x00-\x7F]' "$dos/README.TXT" || awk 'length($0) > 81 { bad = 1 } END { exit !bad }' "$dos/README.TXT"; then
  echo "release.sh: the DOS README.TXT has characters beyond ASCII or lines over 80 characters" >&2
  exit 1
fi
zip_folder "$dos" "$dist/$name-dos.zip"

(cd "$dist" && sha256sum -- *.deb *.tar.gz *.zip >SHA256SUMS)
echo "release $version in $dist (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
(cd "$dist" && ls -l --time-style=+ | tail -n +2 && cat SHA256SUMS)
