#!/usr/bin/env bash
# Builds the page's folder web/: the WebAssembly module (the workflow preset
# wasm, copied from build-wasm/upgrade.wasm), the zip library (from the npm
# registry, as web/package-lock.json pins it), and the page in one file,
# web/palvorin-upgrade.html.
#   scripts/build-web.sh            then: node web/serve.mjs
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/parallel.sh
cmake --workflow --preset wasm
cp build-wasm/upgrade.wasm web/upgrade.wasm
echo "web/upgrade.wasm: $(stat -c %s web/upgrade.wasm) bytes"
if [ ! -f web/node_modules/client-zip/index.js ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --ignore-scripts --no-audit --no-fund)
fi
mkdir -p web/lib
cp web/node_modules/client-zip/index.js web/lib/client-zip.js
cp web/node_modules/client-zip/LICENSE.txt web/lib/client-zip.LICENSE.txt
# The same page in one file, which works opened straight from a folder.
node web/single-page.mjs web/palvorin-upgrade.html
