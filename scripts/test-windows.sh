#!/usr/bin/env bash
# The Windows programs: installs what their build and tests need (as root on
# Debian), cross-builds upgrade121.exe and upgradeold.exe with MinGW-w64, runs
# the Windows host's unit tests and every end-to-end case under Wine, and
# prints the size of each program.
#
#   WINDOWS_BUILD_DIR   the cross build (default build-windows)
#   WINE_E2E_BUILD_DIR  the Linux build of the e2e runner (default build-windows-e2e)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
windows_build=${WINDOWS_BUILD_DIR:-$top/build-windows}
e2e_build=${WINE_E2E_BUILD_DIR:-$top/build-windows-e2e}

bash "$top/scripts/install-packages.sh" g++-mingw-w64-x86-64-posix wine wine64 googletest

cmake -S "$top" -B "$windows_build" --preset windows
cmake --build "$windows_build" -j 2
cmake --install "$windows_build" --prefix "$windows_build/install" >/dev/null
programs=$windows_build/install/bin

# 64-bit programs that need no DLL beyond the system's.
for program in "$programs"/upgrade121.exe "$programs"/upgradeold.exe "$programs"/palvorin-upgrade.exe; do
  x86_64-w64-mingw32-objdump -f "$program" | grep -q 'file format pei-x86-64' ||
    { echo "$program is not an x86-64 program"; exit 1; }
  dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')
  [[ $dlls == "kernel32.dll msvcrt.dll " ]] || { echo "$program imports $dlls"; exit 1; }
done

ctest --test-dir "$windows_build" --output-on-failure

cmake -S "$top" -B "$e2e_build" -DCMAKE_BUILD_TYPE=Release \
  -DUPGRADE_E2E_PROGRAM_DIR="$programs" \
  "-DUPGRADE_E2E_LAUNCHER=env;WINEDEBUG=-all;wine" \
  -DUPGRADE_E2E_SKIP_LIST="$top/tests/e2e/skip-windows.txt"
cmake --build "$e2e_build" -j 2 --target e2e_runner upgrade121 upgradeold palvorin-upgrade
ctest --test-dir "$e2e_build" -R '^e2e\.' --output-on-failure -j 2

# As root, Wine lets a read-only file be changed: the host's read-only tests
# run again as nobody, with a Wine prefix of nobody's own.
if [[ $(id -u) -eq 0 ]] && id nobody >/dev/null 2>&1; then
  as_nobody=$(mktemp -d)
  trap 'rm -rf "$as_nobody"' EXIT
  cp "$windows_build/tests/windows/unit_host_windows_tests.exe" "$as_nobody/"
  chown -R nobody "$as_nobody"
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    env HOME="$as_nobody" WINEPREFIX="$as_nobody/wine-prefix" WINEDEBUG=-all sh -c '
      cd "$HOME" && mkdir wine-prefix && wineserver -p && wine wineboot -i >/dev/null 2>&1
      wine ./unit_host_windows_tests.exe --gtest_filter="*ReadOnly*" >result.txt 2>&1
      status=$?
      wineserver -k
      cat result.txt
      grep -q "SKIPPED" result.txt && { echo "the read-only tests were skipped as nobody too"; exit 1; }
      exit $status'
fi

echo "Windows programs (stripped):"
for program in "$programs"/upgrade121.exe "$programs"/upgradeold.exe "$programs"/palvorin-upgrade.exe; do
  echo "  $(basename "$program"): $(stat -c %s "$program") bytes"
done
