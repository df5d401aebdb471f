#!/usr/bin/env bash
# Builds the programs, then runs palvorin-upgrade, the program users run, on
# copies of the bundled samples in a temporary directory and shows what it
# says and what it leaves there:
#   1. a dialer directory in the 121 layout (upgrade121 converts it);
#   2. a dialer directory in the old layout (upgradeold, then upgrade121);
#   3. the converted directory again: nothing to do.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build  # the default preset's
(cd "$top" && cmake --preset default >/dev/null &&
  cmake --build --preset default --target palvorin-upgrade upgrade121 upgradeold >/dev/null)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run DIRECTORY
  echo "\$ palvorin-upgrade"
  local status=0
  (cd "$1" && "$build/palvorin-upgrade/palvorin-upgrade" | tr -d '\r') || status=$?
  echo "exit status $status"
}

show() {  # show DIRECTORY
  echo "--- files:"
  (cd "$1" && ls -l --time-style=+ | tail -n +2)
  echo "--- PALVORIN.INI (line ends shown as ^M\$):"
  cat -A "$1/PALVORIN.INI"
  echo
}

for layout in 121 old; do
  echo "=== palvorin-upgrade on the $layout-layout sample ($work/$layout)"
  cp -r "$top/samples/$layout" "$work/$layout"
  run "$work/$layout"
  show "$work/$layout"
done

echo "=== palvorin-upgrade again on the converted old-layout sample"
run "$work/old"
