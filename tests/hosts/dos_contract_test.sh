#!/usr/bin/env bash
# Runs the DOS host's contract program (host_contract_dos.cpp) in DOSBox on a
# fresh directory. DOSBox's exit status comes through a file that a batch
# file writes, so the output must also hold the pass line. DOSBox run as root
# changes a read-only file all the same: the read-only checks are asked for
# only when run as another user (scripts/test-dos.sh runs this again as nobody).
#   dos_contract_test.sh LAUNCHER CONTRACT.COM
set -euo pipefail
launcher=$1
program=$2
directory=$(mktemp -d)
trap 'chmod -R u+w "$directory"; rm -rf "$directory"' EXIT
printf v >"$directory/palvorin.ini"
printf i >"$directory/PV_121.INI"
printf d >"$directory/PV_121.DAT"
printf r >"$directory/RO.DAT"
chmod a-w "$directory/RO.DAT"
mkdir "$directory/ADIR"
read_only_checks=
[[ $(id -u) -eq 0 ]] || read_only_checks=R
status=0
output=$(cd "$directory" && DOS_PROGRAM_ARGUMENTS=$read_only_checks "$launcher" "$program" </dev/null) || status=$?
echo "$output"
[[ $status -eq 0 ]] || { echo "FAILED: status $status"; exit 1; }
grep -q '^contract: all passed' <<<"$output" || { echo "FAILED: no pass line"; exit 1; }
# What DOSBox left on the Linux side: the removed file gone, the rest kept.
left=$(cd "$directory" && LC_ALL=C ls | tr '\n' ' ')
expected="ADIR OUT.DAT PV_121.DAT RO.DAT palvorin.ini "
[[ $left == "$expected" ]] || { echo "FAILED: the directory holds $left, not $expected"; exit 1; }
