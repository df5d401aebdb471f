#!/usr/bin/env bash
# The Windows program under Wine stops with the very message of the Linux
# build, place included (the core makes the place), and the same status: in an
# empty directory, where the first rename finds no file.
#
#   wine_same_stop_test.sh LINUX_PROGRAM WINDOWS_PROGRAM
set -euo pipefail
linux_program=$1
windows_program=$2

directory=$(mktemp -d)
trap 'rm -rf "$directory"' EXIT
mkdir "$directory/linux" "$directory/windows"
linux_status=0
(cd "$directory/linux" && "$linux_program" >"$directory/linux.out" </dev/null) || linux_status=$?
windows_status=0
(cd "$directory/windows" && env WINEDEBUG=-all wine "$windows_program" >"$directory/windows.out" </dev/null) ||
  windows_status=$?

echo "Linux:   status $linux_status, output: $(od -An -c "$directory/linux.out" | tr -s ' ' | tr -d '\n')"
echo "Windows: status $windows_status, output: $(od -An -c "$directory/windows.out" | tr -s ' ' | tr -d '\n')"
[[ $linux_status -ne 0 && -s $directory/linux.out ]] || { echo "FAILED: the Linux program did not stop"; exit 1; }
[[ $windows_status -eq $linux_status ]] || { echo "FAILED: the exit statuses differ"; exit 1; }
cmp "$directory/linux.out" "$directory/windows.out" || { echo "FAILED: the stop messages differ"; exit 1; }
