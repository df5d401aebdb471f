#!/usr/bin/env bash
# Runs the DOS host's contract program (host_contract_dos.cpp) in DOSBox on a
# fresh directory. DOSBox's exit status comes through a file that a batch
# file writes, so the output must also hold the pass line.
#   dos_contract_test.sh LAUNCHER CONTRACT.COM
set -euo pipefail
launcher=$1
program=$2
directory=$(mktemp -d)
trap 'rm -rf "$directory"' EXIT
printf v >"$directory/palvorin.ini"
mkdir "$directory/ADIR"
status=0
output=$(cd "$directory" && "$launcher" "$program" </dev/null) || status=$?
echo "$output"
[[ $status -eq 0 ]] || { echo "FAILED: status $status"; exit 1; }
grep -q '^contract: all passed' <<<"$output" || { echo "FAILED: no pass line"; exit 1; }
