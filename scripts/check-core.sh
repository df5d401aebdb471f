#!/usr/bin/env bash
# Proves the core (everything but the host files) stands on nothing: compiled
# freestanding for a 32-bit target, its objects may ask for nothing from
# outside but the host table and the compiler's memory helpers. A 64-bit
# division would show as __divdi3 and the like, the C++ runtime as operator
# new, __cxa_* or typeinfo symbols, the C library by its function names.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! echo 'int main(){}' | g++ -m32 -x c++ - -o "$out/probe" 2>/dev/null; then
  echo "skipped: g++ cannot build for -m32 here (apt-get install g++-multilib)"
  exit 77
fi
sources=$(cd "$top" && ls common/*.cpp upgrade121/*.cpp upgradeold/*.cpp palvorin-upgrade/*.cpp)
# The header CMake writes for palvorin-upgrade.
sed 's/@PROJECT_VERSION@/0.0.0/' "$top/palvorin-upgrade/version.h.in" >"$out/version.h"
for source in $sources; do
  g++ -std=c++20 -m32 -Os -fno-pic -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
    -Wall -Wextra -Werror -I "$top/common" -I "$top/upgrade121" -I "$top/upgradeold" -I "$top/palvorin-upgrade" -I "$out" \
    -c "$top/$source" -o "$out/$(echo "$source" | tr / _).o"
done
defined=$(nm --defined-only "$out"/*.o | awk 'NF == 3 { print $3 }' | sort -u)
needed=$(nm --undefined-only "$out"/*.o | awk '{ print $2 }' | sort -u | comm -23 - <(echo "$defined"))
unexpected=$(echo "$needed" | grep -v -x -e host -e memcpy -e memset -e memmove -e '' || true)
if [ -n "$unexpected" ]; then
  echo "the core needs symbols from outside:"
  echo "$unexpected"
  exit 1
fi
echo "core check: $(echo "$sources" | wc -w) sources, needs only: $(echo $needed)"
