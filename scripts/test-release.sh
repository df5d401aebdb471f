#!/usr/bin/env bash
# The release as CI makes it: dist/ built by scripts/release.sh, built again
# from a fresh clone of the same commit in another folder, the two compared
# byte for byte, then every package tried as its user would
# (scripts/release-check.sh). Installs what it needs when run as root (Debian).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Node from elsewhere (such as NodeSource) may be there already and brings its own npm.
packages=(cmake g++ musl-tools dpkg-dev debhelper libgtest-dev g++-mingw-w64-x86-64-posix gcc-multilib g++-multilib
  zip unzip git python3 lintian wine wine64 dosbox clang lld chromium)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
bash "$top/scripts/install-packages.sh" "${packages[@]}"

bash "$top/scripts/release.sh"
other=$(mktemp -d)
trap 'rm -rf "$other"' EXIT
git clone --quiet --no-local "$top" "$other/source"
git -C "$other/source" checkout --quiet "$(git -C "$top" rev-parse HEAD)"
DIST_DIR=$other/dist RELEASE_BUILD_DIR=$other/build bash "$other/source/scripts/release.sh" >/dev/null
for file in "$top"/dist/*; do
  cmp "$file" "$other/dist/$(basename "$file")" || { echo "the second build differs: $(basename "$file")" >&2; exit 1; }
done
echo "a second build in $other gave the same bytes: $(cd "$top/dist" && ls | tr '\n' ' ')"

bash "$top/scripts/release-check.sh" "$top/dist"
