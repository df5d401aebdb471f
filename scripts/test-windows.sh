#!/usr/bin/env bash
# The Windows programs: installs what their build and tests need (as root on
# Debian), cross-builds upgrade121.exe, upgradeold.exe and palvorin-upgrade.exe
# with MinGW-w64 and runs the Windows host's tests under Wine (the workflow
# preset windows: build-windows/), installs them stripped in
# build-windows/install/bin, runs every end-to-end case on them under Wine
# from the Linux build's runner (the workflow preset e2e-windows: build/, the
# label windows), and prints the size of each program.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/parallel.sh
windows_build=build-windows
programs=$windows_build/install/bin

bash scripts/install-packages.sh cmake make g++ libgtest-dev g++-mingw-w64-x86-64-posix wine wine64 googletest

cmake --workflow --preset windows
cmake --install "$windows_build" --prefix "$windows_build/install" >/dev/null

# 64-bit programs that need no DLL beyond the system's.
for program in "$programs"/upgrade121.exe "$programs"/upgradeold.exe "$programs"/palvorin-upgrade.exe; do
  x86_64-w64-mingw32-objdump -f "$program" | grep -q 'file format pei-x86-64' ||
    { echo "$program is not an x86-64 program"; exit 1; }
  dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')
  [[ $dlls == "kernel32.dll msvcrt.dll " ]] || { echo "$program imports $dlls"; exit 1; }
done

bash scripts/check-dropped-code.sh x86_64-w64-mingw32-nm "$windows_build/upgradeold/upgradeold.exe"

# As root, Wine lets a read-only file be changed: the host's read-only tests
# run again as nobody, with a Wine prefix of nobody's own. Wine's exit status
# is taken straight after the tests, and their result must also say so.
if [[ $(id -u) -eq 0 ]] && id nobody >/dev/null 2>&1; then
  as_nobody=$(mktemp -d)
  trap 'rm -rf "$as_nobody"' EXIT
  cp "$windows_build/tests/hosts/unit_host_windows_tests.exe" "$as_nobody/"
  chown -R nobody "$as_nobody"
  status=0
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    env HOME="$as_nobody" WINEPREFIX="$as_nobody/wine-prefix" WINEDEBUG=-all sh -c '
      set -e
      cd "$HOME"
      mkdir wine-prefix
      wineserver -p
      wine wineboot -i >/dev/null 2>&1
      status=0
      wine ./unit_host_windows_tests.exe --gtest_filter="*ReadOnly*" >result.txt 2>&1 || status=$?
      wineserver -k
      exit "$status"' || status=$?
  cat "$as_nobody/result.txt"
  [[ $status -eq 0 ]] || { echo "the read-only tests as nobody ended with status $status"; exit 1; }
  grep -q '^\[  PASSED  \] [1-9][0-9]* test' "$as_nobody/result.txt" || { echo "the read-only tests as nobody did not pass"; exit 1; }
  if grep -q -e '^\[  FAILED  \]' -e '^\[  SKIPPED \]' "$as_nobody/result.txt"; then
    echo "the read-only tests as nobody failed or were skipped"
    exit 1
  fi
fi

cmake --workflow --preset e2e-windows

echo "Windows programs (stripped):"
for program in "$programs"/upgrade121.exe "$programs"/upgradeold.exe "$programs"/palvorin-upgrade.exe; do
  echo "  $(basename "$program"): $(stat -c %s "$program") bytes"
done
