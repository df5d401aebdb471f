#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine (as root; otherwise
# unpacks it into a temporary directory), and runs the installed upgrade121
# once on a copy of the 121 sample: it must end with status 0, print nothing,
# and leave the same files as the program of the build tree. Also checks that
# the package holds both programs, statically linked, and their manual pages.
# The package is removed again at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target upgrade121 upgradeold -j 2 >/dev/null
rm -f "$build"/palvorin-upgrade_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/palvorin-upgrade_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends

work=$(mktemp -d)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then dpkg -r palvorin-upgrade >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" = 0 ]; then
  dpkg -i "$deb" >/dev/null
  installed=yes
  root=
else
  echo "not root: unpacking the package instead of installing it"
  dpkg-deb -x "$deb" "$work/root"
  root=$work/root
fi

fail() {
  echo "package check failed: $*" >&2
  exit 1
}
for file in /usr/bin/upgrade121 /usr/bin/upgradeold /usr/share/man/man1/upgrade121.1 /usr/share/man/man1/upgradeold.1; do
  [ -f "$root$file" ] || fail "$file is not in the package"
done
for program in upgrade121 upgradeold; do
  # A static program has no interpreter (PT_INTERP) to load it.
  headers=$(LC_ALL=C readelf -lW "$root/usr/bin/$program")
  [[ $headers != *INTERP* ]] || fail "$program is linked dynamically"
done

mkdir "$work/installed" "$work/built"
cp "$top/samples/121"/* "$work/installed"
cp "$top/samples/121"/* "$work/built"
status=0
output=$(cd "$work/installed" && "$root/usr/bin/upgrade121") || status=$?
[ "$status" = 0 ] || fail "the installed upgrade121 ended with status $status"
[ -z "$output" ] || fail "the installed upgrade121 printed: $output"
(cd "$work/built" && "$build/upgrade121/upgrade121")
diff -r "$work/built" "$work/installed" || fail "the installed upgrade121 left other files than the built one"
echo "the installed upgrade121 converted the 121 sample: $(cd "$work/installed" && ls | tr '\n' ' ')"
