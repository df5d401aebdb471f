#!/usr/bin/env bash
# The WebAssembly build and the page, on a fresh Debian 12 machine as root
# (.ci/run calls it, after apt-get update): installs what they need, builds
# upgrade.wasm (the workflow preset wasm) and the page, runs every end-to-end
# case on the module in Node from the Linux build's runner, which it builds
# with the native programs the browser tests compare with (the workflow preset
# e2e-wasm: build/, the label wasm), and the browser tests in headless
# Chromium, then prints the benchmark's figures. Screenshots are left in
# build/web-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/parallel.sh
# Node from elsewhere (such as NodeSource) may be there already and brings its own npm.
packages=(ca-certificates cmake make g++ libgtest-dev clang lld llvm chromium unzip)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
bash scripts/install-packages.sh "${packages[@]}"

rm -rf build/web-artifacts
bash scripts/build-web.sh

echo "== end-to-end cases on the wasm build in Node"
cmake --workflow --preset e2e-wasm

echo "== the module's layout check against the native palvorin-upgrade"
node web/tests/layout.test.mjs build/palvorin-upgrade/palvorin-upgrade

node web/single-page.mjs build/palvorin-upgrade.html

echo "== the page in headless Chromium"
NATIVE_DIR=build ARTIFACT_DIR=build/web-artifacts node --test web/tests/page.test.mjs

echo "== figures"
node web/tests/bench.mjs 3
