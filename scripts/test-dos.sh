#!/usr/bin/env bash
# The DOS programs: builds UPGRD121.COM and UPGRDOLD.COM (build-dos/) and their
# test builds (build-dos/raise/), then runs in DOSBox every end-to-end case of
# tests/e2e/cases/ that DOSBox can show (tests/e2e/skip-dos.txt names the
# others, with the reason) and the cases of tests/e2e/dos-raise/, where the
# test builds raise Ctrl-C, Ctrl-Break and critical errors themselves. The
# runner is a Linux program of a Linux build of its own (build-dos-e2e/).
# Missing packages are installed when run as root (Debian).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dos_build=${DOS_BUILD_DIR:-$top/build-dos}
e2e_build=${DOS_E2E_BUILD_DIR:-$top/build-dos-e2e}

bash "$top/scripts/install-packages.sh" gcc-multilib g++-multilib dosbox

cmake -S "$top" -B "$dos_build" --preset dos
cmake --build "$dos_build" -j 2

cmake -S "$top" -B "$e2e_build" -DCMAKE_BUILD_TYPE=Release \
  -DUPGRADE_E2E_PROGRAM_DIR="$dos_build" \
  -DUPGRADE_E2E_LAUNCHER="$top/hosts/dos/dosbox-run.sh" \
  -DUPGRADE_E2E_SKIP_LIST="$top/tests/e2e/skip-dos.txt" \
  -DUPGRADE_E2E_DOS_RAISE_DIR="$dos_build/raise"
cmake --build "$e2e_build" -j 2 --target e2e_runner
ctest --test-dir "$e2e_build" -R '^e2e\.' --output-on-failure -j 2 --no-tests=error

# DOSBox run as root opens a read-only host file for writing all the same:
# the cases with read-only files run again as nobody, where DOSBox refuses.
if [[ $(id -u) -eq 0 ]]; then
  as_nobody=$(mktemp -d)
  trap 'rm -rf "$as_nobody"' EXIT
  chown nobody "$as_nobody"
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    env HOME="$as_nobody" TMPDIR="$as_nobody" \
    "$e2e_build/tests/e2e/e2e_runner" --program-dir "$dos_build" --launcher "$top/hosts/dos/dosbox-run.sh" \
    --skip-list "$top/tests/e2e/skip-dos.txt" --gtest_filter='All/CaseFile.Run/*read_only*' --gtest_brief=1
fi

echo "Cases DOSBox cannot show, skipped (tests/e2e/skip-dos.txt):"
grep -v -e '^#' -e '^[[:space:]]*$' "$top/tests/e2e/skip-dos.txt" | while read -r name reason; do
  if [ -f "$top/tests/e2e/cases/$name.case" ]; then echo "  $name: $reason"; fi
done

DOS_BUILD_DIR="$dos_build" bash "$top/bench/dos-size.sh"
