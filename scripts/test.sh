#!/usr/bin/env bash
# Builds the Linux programs and every test (cmake --preset default, build/)
# and runs every test of that build (ctest --preset default: all but the
# other hosts' end-to-end cases, which scripts/test-dos.sh, test-windows.sh
# and test-web.sh run).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default
ctest --preset default
