#!/usr/bin/env bash
# One release for every host, in dist/ (or DIST_DIR):
#
#   palvorin-upgrade_<version>-<revision>_amd64.deb   the Debian package, built
#                                                 by dpkg-buildpackage from
#                                                 debian/ on a clean copy of the
#                                                 sources: programs linked
#                                                 dynamically against Debian's C
#                                                 library, manual pages,
#                                                 copyright, changelog
#   palvorin-upgrade-<version>-linux-x86_64.tar.gz  static programs (musl) for
#                                                 any x86-64 Linux, manual
#                                                 pages, README
#   palvorin-upgrade-<version>-win64.zip          the three .exe files, README.TXT
#   pvupgrd.zip                                   the FreeDOS package PVUPGRD:
#                                                 APPINFO\PVUPGRD.LSM, the three
#                                                 .COM files in BIN\, README.TXT
#                                                 and LICENSE.TXT in DOC\PVUPGRD\,
#                                                 the sources in SOURCE\PVUPGRD\
#   palvorin-upgrade-<version>.html               the page in one file
#   SHA256SUMS
#
# Each package holds palvorin-upgrade (PVUPGRD.COM in DOS) and its two steps,
# upgradeold and upgrade121 (UPGRDOLD.COM, UPGRD121.COM). The README texts
# are the templates packaging/README-<system>.txt with the facts of docs/
# (the codes, the recovery tables, the steps, the help, the paragraphs of
# facts.txt) written in, in each system's words (scripts/codes.py).
#
# Reproducible: the same commit built twice, in any folder, gives the same
# bytes. Every time stamp is the last commit's (SOURCE_DATE_EPOCH), archive
# entries are sorted and owned by root, and the programs carry no build
# paths or link times (nor build ids, but for the Debian package's, which are
# hashes of the programs).
#
# Needs (Debian): cmake g++ musl-tools dpkg-dev debhelper libgtest-dev
# g++-mingw-w64-x86-64-posix gcc-multilib g++-multilib zip git python3, and for
# the page clang lld nodejs npm. Build folders: RELEASE_BUILD_DIR (default
# build-release/). DEB_BUILD_OPTIONS is passed on to dpkg-buildpackage
# (nocheck: the Debian build runs no tests).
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
  find "$1" -type f \( -name palvorin-upgrade -o -name upgrade121 -o -name upgradeold \) -exec chmod 755 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# Paths in the order of their components, as tar --sort=name writes them: a
# folder's entries come right after it ("A/B" before "A-B", unlike sort).
sort_paths() {
  tr / '\001' | LC_ALL=C sort | tr '\001' /
}

zip_folder() {  # zip_folder FOLDER ZIP [ZIP-OPTION...]: the folder's files at the top of the zip
  local folder=$1 zip=$2
  shift 2
  normalize "$folder"
  (cd "$folder" && find . -type f | sed 's|^\./||' | sort_paths | zip -X -9 -q "$@" -@ "$zip")
}

# The tracked files of the work tree, without anything a build left: what a
# fresh checkout holds, every file with the commit's time (the Debian build
# lowers later times to it but keeps earlier ones, such as a work tree's).
copy_sources() {  # copy_sources FOLDER
  mkdir -p "$1"
  (cd "$top" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$1"
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# A package's README text, written for its system.
readme_text() {  # readme_text SYSTEM
  python3 "$top/scripts/codes.py" package "$1" "$version"
}
python3 "$top/scripts/codes.py" check-packages || { echo "release.sh: a README text breaks its system's rules" >&2; exit 1; }

# 1. The static Linux programs: musl, or no release.
configure_and_build static
grep -q '^UPGRADE_MUSL_SPECS:.*musl-gcc.specs' "$build/static/CMakeCache.txt" ||
  { echo "release.sh: musl is not installed (Debian: musl-tools)" >&2; exit 1; }
linux=$build/stage/$name-linux-x86_64
cmake --install "$build/static" --prefix "$linux" --strip >/dev/null
readme_text linux >"$linux/README"
normalize "$linux"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  -C "$build/stage" -cf - "$(basename "$linux")" | gzip -9n >"$dist/$name-linux-x86_64.tar.gz"

# 2. The Debian package: debian/ built by dpkg-buildpackage and debhelper on a
# clean copy of the sources (programs linked dynamically against Debian's C
# library, with Debian's build flags; dh_auto_test runs the Linux tests).
deb_source=$build/deb/palvorin-upgrade-$version
copy_sources "$deb_source"
if ! (cd "$deb_source" && DEB_BUILD_OPTIONS="parallel=2 ${DEB_BUILD_OPTIONS:-}" \
      dpkg-buildpackage -us -uc -b >"$build/deb/build.log" 2>&1); then
  tail -n 40 "$build/deb/build.log" >&2
  echo "release.sh: dpkg-buildpackage failed (the whole log: $build/deb/build.log)" >&2
  exit 1
fi
echo "dpkg-buildpackage -us -uc -b (the last lines of $build/deb/build.log):"
tail -n 8 "$build/deb/build.log" | sed 's/^/  /'
cp "$build/deb"/palvorin-upgrade_*.deb "$dist/"

# 3. Windows: MinGW-w64, x86-64, static.
configure_and_build windows
windows=$build/stage/windows
cmake --install "$build/windows" --prefix "$build/windows/install" --strip >/dev/null
mkdir -p "$windows"
for program in palvorin-upgrade upgrade121 upgradeold; do
  cp "$build/windows/install/bin/$program.exe" "$windows/"
done
readme_text windows >"$windows/README.TXT"
zip_folder "$windows" "$dist/$name-win64.zip"

# 4. DOS: the FreeDOS package PVUPGRD, as FreeDOS's package tools (FDNPKG,
# FDIMPLES) install and remove it: every name 8.3, the package's description
# in APPINFO\PVUPGRD.LSM (packaging/freedos.lsm filled in), the flat .COM files
# in BIN\, the README.TXT that DOS reads (plain ASCII, lines of at most 80
# characters, CR LF: checked above) and the licence in DOC\PVUPGRD\, and the
# sources, whose names are long, zipped in SOURCE\PVUPGRD\SOURCES.ZIP. The
# zip is made as FreeDOS's package description asks (zip -9 -k: DOS names and
# attributes), its entries, folders too, in sorted order.
configure_and_build dos
dos=$build/stage/dos
mkdir -p "$dos/APPINFO" "$dos/BIN" "$dos/DOC/PVUPGRD" "$dos/SOURCE/PVUPGRD"
cp "$build/dos/PVUPGRD.COM" "$build/dos/UPGRD121.COM" "$build/dos/UPGRDOLD.COM" "$dos/BIN/"
readme_text dos >"$dos/DOC/PVUPGRD/README.TXT"
sed 's/$/\r/' "$top/LICENSE" >"$dos/DOC/PVUPGRD/LICENSE.TXT"
control_field() {  # control_field NAME: the field of debian/control's source paragraph
  sed -n "s/^$1: //p" "$top/debian/control" | head -n 1
}
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)/" \
  -e "s|@AUTHOR@|$(sed -n 's/^Copyright [0-9, -]* //p' "$top/LICENSE")|" \
  -e "s|@MAINTAINER@|$(control_field Maintainer)|" -e "s|@SITE@|$(control_field Homepage)|" \
  -e 's/$/\r/' "$top/packaging/freedos.lsm" >"$dos/APPINFO/PVUPGRD.LSM"
sources=$build/stage/sources
copy_sources "$sources"
find "$sources" -type f -perm -u+x -exec chmod 755 {} +
find "$sources" -type f ! -perm -u+x -exec chmod 644 {} +
find "$sources" -type d -exec chmod 755 {} +
(cd "$sources" && find . -type f | sed 's|^\./||' | sort_paths | zip -X -9 -q -@ "$dos/SOURCE/PVUPGRD/SOURCES.ZIP")
normalize "$dos"
(cd "$dos" && { find . -mindepth 1 -type d -printf '%P/\n'; find . -type f -printf '%P\n'; } | sort_paths |
  zip -X -9 -k -q -@ "$dist/pvupgrd.zip")

# 5. The page in one file: the programs in WebAssembly, the scripts and the
# module inline, for any browser, offline.
bash "$top/scripts/build-web.sh" >/dev/null
cp "$top/web/palvorin-upgrade.html" "$dist/$name.html"

(cd "$dist" && sha256sum -- *.deb *.tar.gz *.zip *.html >SHA256SUMS)
echo "release $version in $dist (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
(cd "$dist" && ls -l --time-style=+ | tail -n +2 && cat SHA256SUMS)
