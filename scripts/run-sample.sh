#!/usr/bin/env bash
# Builds both programs, then runs them on copies of the bundled samples in a
# temporary directory and shows what they leave there:
#   1. upgrade121 on a dialer directory in the 121 layout;
#   2. upgradeold, then upgrade121, on a dialer directory in the old layout.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build  # the default preset's
(cd "$top" && cmake --preset default >/dev/null && cmake --build --preset default --target upgrade121 upgradeold >/dev/null)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run DIRECTORY PROGRAM
  echo "\$ $2"
  local status=0
  (cd "$1" && "$build/$2/$2") || status=$?
  echo "exit status $status"
}

show() {  # show DIRECTORY
  echo "--- files:"
  (cd "$1" && ls -l --time-style=+ | tail -n +2)
  echo "--- PALVORIN.INI (line ends shown as ^M\$):"
  cat -A "$1/PALVORIN.INI"
  echo
}

echo "=== 1. upgrade121 on the 121-layout sample ($work/121)"
cp -r "$top/samples/121" "$work/121"
run "$work/121" upgrade121
show "$work/121"

echo "=== 2. upgradeold, then upgrade121, on the old-layout sample ($work/old)"
cp -r "$top/samples/old" "$work/old"
run "$work/old" upgradeold
run "$work/old" upgrade121
show "$work/old"
