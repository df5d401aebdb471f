#!/usr/bin/env bash
# The DOS programs: builds UPGRD121.COM and UPGRDOLD.COM and their test builds
# (cmake --preset dos: build-dos/, build-dos/raise/), then runs in DOSBox,
# from the Linux build's runner (cmake --preset default: build/), every
# end-to-end case of tests/e2e/cases/ that DOSBox can show
# (tests/e2e/skip-dos.txt names the others, with the reason) and the cases of
# tests/e2e/dos-raise/, where the test builds raise Ctrl-C, Ctrl-Break and
# critical errors themselves: ctest --preset e2e-dos (the label dos).
# Missing packages are installed when run as root (Debian).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake make g++ libgtest-dev gcc-multilib g++-multilib dosbox

cmake --preset dos
cmake --build --preset dos
cmake --preset default
cmake --build --preset default --target e2e_runner
ctest --preset e2e-dos

echo "Cases DOSBox cannot show, skipped (tests/e2e/skip-dos.txt):"
grep -v -e '^#' -e '^[[:space:]]*$' tests/e2e/skip-dos.txt | while read -r name reason; do
  if [ -f "tests/e2e/cases/$name.case" ]; then echo "  $name: $reason"; fi
done

bash bench/dos-size.sh
