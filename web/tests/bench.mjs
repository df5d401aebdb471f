// The page's figures: the size of upgrade.wasm (beside its budget, which the
// build enforces: UPGRADE_WASM_BUDGET in cmake/toolchains/wasm32.cmake), of
// the page's own files with the zip library (at most 64 KiB), and the time
// from the click on Convert to the shown result in headless Chromium (under
// 50 ms), as the page measures it, for the bundled samples and for the old
// sample in a dialer's folder of 40 files with a 1.2 MB program (which should
// take no longer: only the pair is read). Also the time from choosing that
// folder to the page being ready to convert. The median of several runs, each
// in a fresh page. Prints figures; checks nothing.
//   node web/tests/bench.mjs [RUNS]
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { convertChosen, openPage, taken } from './browser.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const top = path.dirname(web);
const runs = Number(process.argv[2] ?? 5);
const size = (name) => fs.statSync(path.join(web, name)).size;
const pageFiles = ['index.html', 'page.css', 'page.js', 'codes.js', 'upgrade.mjs', 'lib/client-zip.js'];
const pageBytes = pageFiles.reduce((sum, name) => sum + size(name), 0);
const wasmBudget = Number(fs.readFileSync(path.join(top, 'cmake/toolchains/wasm32.cmake'), 'latin1')
  .match(/set\(UPGRADE_WASM_BUDGET (\d+)/)[1]);
console.log(`upgrade.wasm: ${size('upgrade.wasm')} bytes (target: at most ${wasmBudget})`);
console.log(`page files (${pageFiles.join(', ')}): ${pageBytes} bytes (target: at most ${64 * 1024})`);

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'upgrade-web-bench-'));
const folder = (name, files) => {
  const made = path.join(scratch, name);
  fs.mkdirSync(made);
  for (const [file, bytes] of Object.entries(files)) fs.writeFileSync(path.join(made, file), bytes);
  return made;
};
const pair = (layout) => Object.fromEntries(['PALVORIN.INI', 'PALVORIN.DAT'].map((n) => [n, fs.readFileSync(path.join(top, 'samples', layout, n))]));
const dialer = { ...pair('old'), 'PALVORIN.EXE': crypto.randomBytes(1200 * 1024), 'PALVORIN.HLP': Buffer.alloc(40000, 0x41) };
for (let i = 0; Object.keys(dialer).length < 40; ++i) dialer[`NOTE${i}.TXT`] = Buffer.from(`note ${i}\r\n`);
const cases = [['121 sample', folder('121', pair('121'))], ['old sample', folder('old', pair('old'))],
  ['old sample in a folder of 40 files with a 1.2 MB program', folder('dialer', dialer)]];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const figures = (times) => `median ${median(times).toFixed(1)} ms, all: ${times.map((t) => t.toFixed(1)).join(' ')}`;
for (const [label, chosen] of cases) {
  const toResult = [];
  const toReady = [];
  for (let i = 0; i < runs; ++i) {
    const browser = await openPage();
    await browser.page.waitForFunction(() => document.getElementById('found').dataset.layout === 'none');
    const started = performance.now();
    await browser.page.setInputFiles('#pick-folder', chosen);
    await taken(browser.page);
    toReady.push(performance.now() - started);
    toResult.push(await convertChosen(browser.page));
    await browser.close();
  }
  console.log(`click to result, ${label}: ${figures(toResult)} (target: under 50)`);
  console.log(`choice to ready, ${label}: ${figures(toReady)} (as the test driver sees it)`);
}
fs.rmSync(scratch, { recursive: true, force: true });
