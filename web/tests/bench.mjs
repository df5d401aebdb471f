// The page's figures: the size of upgrade.wasm (target: at most 16 KiB), of
// the page's own files with the zip library (at most 64 KiB), and the time
// from the click on Convert to the shown result for the bundled samples in
// headless Chromium (under 50 ms), as the page measures it: the median of
// several runs, each in a fresh page. Prints figures; checks nothing.
//   node web/tests/bench.mjs [RUNS]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { convert, openPage } from './browser.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const top = path.dirname(web);
const runs = Number(process.argv[2] ?? 5);
const size = (name) => fs.statSync(path.join(web, name)).size;
const pageFiles = ['index.html', 'page.css', 'page.js', 'upgrade.mjs', 'lib/client-zip.js'];
const pageBytes = pageFiles.reduce((sum, name) => sum + size(name), 0);
console.log(`upgrade.wasm: ${size('upgrade.wasm')} bytes (target: at most ${16 * 1024})`);
console.log(`page files (${pageFiles.join(', ')}): ${pageBytes} bytes (target: at most ${64 * 1024})`);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const layout of ['121', 'old']) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const browser = await openPage();
    times.push(await convert(browser.page, ['PALVORIN.INI', 'PALVORIN.DAT'].map((n) => path.join(top, 'samples', layout, n))));
    await browser.close();
  }
  console.log(`click to result, ${layout} sample: median ${median(times).toFixed(1)} ms, all: ${times.map((t) => t.toFixed(1)).join(' ')} (target: under 50)`);
}
