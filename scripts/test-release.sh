#!/usr/bin/env bash
# The release as CI makes it: dist/ built by scripts/release.sh, built again
# from a fresh clone of the same commit in another folder on another kind of
# file system, the two compared byte for byte, then every package checked and
# tried as its user would (scripts/release-check.sh), which also finds archive
# entries out of order. Installs what it needs when run as root (Debian).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Node from elsewhere (such as NodeSource) may be there already and brings its own npm.
packages=(cmake g++ musl-tools dpkg-dev debhelper libgtest-dev g++-mingw-w64-x86-64-posix gcc-multilib g++-multilib
  zip unzip git python3 lintian wine wine64 dosbox clang lld chromium)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
bash "$top/scripts/install-packages.sh" "${packages[@]}"

bash "$top/scripts/release.sh"

# The second build goes where the directories are of another file system than
# the first's (a tmpfs, most often), which lists a folder's entries in another
# order: an archive that took them as listed would differ. Its Debian package
# is built without running the tests again (DEB_BUILD_OPTIONS=nocheck).
mounted=
other=
cleanup() {
  if [ -n "$mounted" ]; then umount "$mounted"; fi
  if [ -n "$other" ]; then rm -rf "$other"; fi
}
trap cleanup EXIT
file_system() { stat -f -c %T "$1"; }
runs_programs() {  # runs_programs FOLDER: a program copied there runs (no noexec)
  cp /bin/true "$1/probe" && "$1/probe" && rm "$1/probe"
}
here=$(file_system "$top")
for place in /dev/shm "${TMPDIR:-/tmp}" /var/tmp; do
  if [ -d "$place" ] && [ -w "$place" ] && [ "$(file_system "$place")" != "$here" ]; then
    other=$(mktemp -d -p "$place")
    runs_programs "$other" && break
    rm -rf "$other"
    other=
  fi
done
if [ -z "$other" ]; then
  other=$(mktemp -d)
  if [ "$here" != tmpfs ] && mount -t tmpfs -o size=8g,mode=700 tmpfs "$other" 2>/dev/null; then
    mounted=$other
  else
    echo "test-release.sh: no file system other than $here to be had (no writable tmpfs, and none could be mounted):" \
      "the second build is on $here too, and only release-check.sh's order check finds unsorted archive entries" >&2
  fi
fi
git clone --quiet --no-local "$top" "$other/source"
git -C "$other/source" checkout --quiet "$(git -C "$top" rev-parse HEAD)"
DIST_DIR=$other/dist RELEASE_BUILD_DIR=$other/build DEB_BUILD_OPTIONS=nocheck \
  bash "$other/source/scripts/release.sh" >/dev/null
# Each package, then SHA256SUMS: a difference is named by the package that has it.
for file in $(cd "$top/dist" && ls | grep -vx SHA256SUMS) SHA256SUMS; do
  cmp "$top/dist/$file" "$other/dist/$file" || { echo "the second build differs: $file" >&2; exit 1; }
done
echo "a second build in $other ($(file_system "$other"), the first on $here) gave the same bytes:" \
  "$(cd "$top/dist" && ls | tr '\n' ' ')"

bash "$top/scripts/release-check.sh" "$top/dist"
