#!/usr/bin/env bash
# Builds the Linux programs and every test, and runs every test of that build
# (the workflow preset default: build/; all but the other hosts' end-to-end
# cases, which scripts/test-dos.sh, test-windows.sh and test-web.sh run).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/parallel.sh
cmake --workflow --preset default
