#!/usr/bin/env bash
# The DOS programs: builds PVUPGRD.COM, UPGRD121.COM and UPGRDOLD.COM and their test builds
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
bash scripts/check-dropped-code.sh nm build-dos/UPGRDOLD.elf
cmake --preset default
cmake --build --preset default --target e2e_runner
ctest --preset e2e-dos

# DOSBox run as root opens a read-only host file for writing all the same:
# the cases with read-only files run again as nobody, where DOSBox refuses.
if [[ $(id -u) -eq 0 ]]; then
  as_nobody=$(mktemp -d)
  trap 'rm -rf "$as_nobody"' EXIT
  chown nobody "$as_nobody"
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    env HOME="$as_nobody" TMPDIR="$as_nobody" \
    "$PWD/build/tests/e2e/e2e_runner" --program-dir "$PWD/build-dos" --launcher "$PWD/scripts/dosbox-run.sh" \
    --skip-list "$PWD/tests/e2e/skip-dos.txt" --gtest_filter='All/CaseFile.Run/*read_only*' --gtest_brief=1
fi

echo "Cases DOSBox cannot show, skipped (tests/e2e/skip-dos.txt):"
grep -v -e '^#' -e '^[[:space:]]*$' tests/e2e/skip-dos.txt | while read -r name reason; do
  if [ -f "tests/e2e/cases/$name.case" ]; then echo "  $name: $reason"; fi
done

bash bench/dos-size.sh
