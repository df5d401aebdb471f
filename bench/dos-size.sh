#!/usr/bin/env bash
# The sizes of the DOS programs: each .COM file (at most 8 KiB, 8192 bytes, is
# the target) and the memory a run uses below its stack: the file and the
# zeroed data after it, from offset 0x100 of the program's segment. It judges
# nothing and fails only when it cannot measure.
#
# Environment: DOS_BUILD_DIR (default build-dos/, built here if need be).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${DOS_BUILD_DIR:-$top/build-dos}
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/dos-com.cmake" >/dev/null
cmake --build "$build" --target upgrade121 upgradeold -j 2 >/dev/null
echo "DOS programs (gcc -m16, $(gcc -dumpfullversion)), target at most 8192 bytes each:"
for name in UPGRD121 UPGRDOLD; do
  size=$(stat -c %s "$build/$name.COM")
  end=$(awk '$2 == "dos_bss_end" { print $1; exit }' "$build/$name.map")
  if [ -z "$end" ]; then
    echo "dos-size.sh: no dos_bss_end in $build/$name.map" >&2
    exit 1
  fi
  memory=$((end - 0x100))
  if [ "$size" -le 8192 ]; then
    margin="$((8192 - size)) bytes to spare"
  else
    margin="OVER the target by $((size - 8192)) bytes"
  fi
  printf '  %s.COM: %5d bytes, %s; %5d bytes with its zeroed data\n' "$name" "$size" "$margin" "$memory"
done
