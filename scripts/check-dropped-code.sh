#!/usr/bin/env bash
# Proves the link drops what a program never calls: upgradeold reads no
# integer, so its linked program must define none of the integer reader's
# functions. Run on the unstripped program (the DOS build's UPGRDOLD.elf, the
# Windows build's upgradeold.exe) with that build's nm.
#   scripts/check-dropped-code.sh NM UPGRADEOLD_PROGRAM
set -euo pipefail
nm_tool=$1
program=$2
defined=$("$nm_tool" --defined-only "$program" | awk '{ print $NF }')
[ -n "$defined" ] || { echo "check-dropped-code.sh: no symbols in $program" >&2; exit 1; }
unused=$(echo "$defined" | grep -E 'parse_integer|read_integer' || true)
if [ -n "$unused" ]; then
  echo "$program carries code it never calls (the link keeps unused sections):" >&2
  echo "$unused" >&2
  exit 1
fi
echo "$(basename "$program"): the integer reader, which it never calls, is not linked"
