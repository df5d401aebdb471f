#!/usr/bin/env bash
# The sizes of the DOS programs: each .COM file (at most 8 KiB, 8192 bytes, is
# the target) and the memory a run uses below its stack: the file and the
# zeroed data after it, from offset 0x100 of the program's segment. It judges
# nothing and fails only when it cannot measure.
#
# Builds them with the dos preset (build-dos/) if need be.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-dos  # the dos preset's
(cd "$top" && cmake --preset dos >/dev/null && cmake --build --preset dos --target upgrade121 upgradeold >/dev/null)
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
