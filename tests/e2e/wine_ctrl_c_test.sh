#!/usr/bin/env bash
# Ctrl-C in the middle of a run of upgrade121.exe under Wine: SIGINT sent to
# the Wine process comes to the program as CTRL_C_EVENT, and the program ends
# at once with status 255 and no output, its files as they were at that moment.
# (Wine's own handling of Ctrl-C would end it with 0xC000013A, status 58.)
#
# The settings file is a sparse file of 2 GiB of zero bytes: its first line
# takes the program many seconds to read (a named pipe cannot hold the run
# here: Wine refuses to rename one). The key comes once the new settings file
# exists, that is while that line is being read.
#
#   wine_ctrl_c_test.sh UPGRADE121_EXE PHONE_BOOK_121
set -euo pipefail
program=$1
phone_book=$2

directory=$(mktemp -d)
trap 'rm -rf "$directory"' EXIT
cd "$directory"
cp "$phone_book" PALVORIN.DAT
truncate -s 2G PALVORIN.INI

env WINEDEBUG=-all wine "$program" >output </dev/null &
pid=$!
# The run is at the settings once both backups and the new file exist.
for _ in $(seq 300); do
  [[ -f PV_121.INI && -f PV_121.DAT && -f PALVORIN.INI ]] && break
  sleep 0.1
done
kill -INT "$pid"
status=0
wait "$pid" || status=$?

failed=0
fail() { echo "FAILED: $*"; failed=1; }
[[ $status -eq 255 ]] || fail "exit status $status, expected 255"
[[ ! -s output ]] || fail "output: $(od -c output | head -3)"
[[ $(stat -c %s PALVORIN.INI) -eq 0 ]] || fail "the new settings file is not empty"
[[ $(stat -c %s PV_121.INI) -eq $((2 << 30)) ]] || fail "the settings backup changed size"
cmp -s PV_121.DAT "$phone_book" || fail "the phone book backup differs from the phone book"
[[ $(ls | sort | tr '\n' ' ') == "PALVORIN.INI PV_121.DAT PV_121.INI output " ]] || fail "files: $(ls)"
[[ $failed -eq 0 ]] && echo "Ctrl-C ended the run with 255, no output, the files as they were"
exit $failed
