#!/usr/bin/env bash
# The sizes of the DOS programs: each .COM file beside its budget (the
# dos_file_budget of its link script, hosts/dos/runtime/<NAME>.ld, which the
# link enforces), and the memory a run uses below its stack: the file and the
# zeroed data after it, from offset 0x100 of the program's segment. It judges
# nothing and fails only when it cannot measure.
#
# Builds them with the dos preset (build-dos/) if need be.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-dos  # the dos preset's
(cd "$top" && cmake --preset dos >/dev/null && cmake --build --preset dos --target upgrade121 upgradeold palvorin-upgrade >/dev/null)
echo "DOS programs (gcc -m16, $(gcc -dumpfullversion)):"
for name in UPGRD121 UPGRDOLD PVUPGRD; do
  size=$(stat -c %s "$build/$name.COM")
  end=$(awk '$2 == "dos_bss_end" { print $1; exit }' "$build/$name.map")
  budget_kib=$(sed -n 's/^dos_file_budget = \([0-9]*\) \* 1024;$/\1/p' "$top/hosts/dos/runtime/$name.ld")
  if [ -z "$end" ] || [ -z "$budget_kib" ]; then
    echo "dos-size.sh: no dos_bss_end in $build/$name.map or no budget in $name.ld" >&2
    exit 1
  fi
  memory=$((end - 0x100))
  budget=$((budget_kib * 1024))
  printf '  %s.COM: %5d bytes of its %5d (%d KiB), %4d to spare; %5d bytes with its zeroed data\n' \
    "$name" "$size" "$budget" "$budget_kib" "$((budget - size))" "$memory"
done
