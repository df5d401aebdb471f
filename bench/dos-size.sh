#!/usr/bin/env bash
# The sizes of the DOS programs: each .COM file (at most 8 KiB, 8192 bytes, is
# the target; 10 KiB, 10240 bytes, for PVUPGRD.COM, which holds both others) and the memory a run uses below its stack: the file and the
# zeroed data after it, from offset 0x100 of the program's segment. It judges
# nothing and fails only when it cannot measure.
#
# Builds them with the dos preset (build-dos/) if need be.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-dos  # the dos preset's
(cd "$top" && cmake --preset dos >/dev/null && cmake --build --preset dos --target upgrade121 upgradeold palvorin-upgrade >/dev/null)
echo "DOS programs (gcc -m16, $(gcc -dumpfullversion)), target at most 8192 bytes each (PVUPGRD.COM: 10240):"
for name in UPGRD121 UPGRDOLD PVUPGRD; do
  size=$(stat -c %s "$build/$name.COM")
  end=$(awk '$2 == "dos_bss_end" { print $1; exit }' "$build/$name.map")
  if [ -z "$end" ]; then
    echo "dos-size.sh: no dos_bss_end in $build/$name.map" >&2
    exit 1
  fi
  memory=$((end - 0x100))
  target=8192
  [ "$name" = PVUPGRD ] && target=10240
  if [ "$size" -le "$target" ]; then
    margin="$((target - size)) bytes to spare"
  else
    margin="OVER the target by $((size - target)) bytes"
  fi
  printf '  %s.COM: %5d bytes, %s; %5d bytes with its zeroed data\n' "$name" "$size" "$margin" "$memory"
done
