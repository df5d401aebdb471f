// The release's page in one file, as its user takes it: opened from its
// folder in headless Chromium, each bundled sample chosen and converted, and
// the folder downloaded as a zip, which must hold exactly the files of
// samples/expected/, byte for byte.
//   node web/tests/release-page.mjs PAGE.html        (scripts/release-check.sh)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { convert, openPage } from './browser.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const page = process.argv[2];
if (!page) throw new Error('usage: release-page.mjs PAGE.html');

const readFolder = (folder) =>
  Object.fromEntries(fs.readdirSync(folder).sort().map((name) => [name, fs.readFileSync(path.join(folder, name))]));

for (const layout of ['121', 'old']) {
  const browser = await openPage({ file: path.resolve(page) });
  try {
    await convert(browser.page, ['PALVORIN.INI', 'PALVORIN.DAT'].map((name) => path.join(top, 'samples', layout, name)));
    const [download] = await Promise.all([browser.page.waitForEvent('download'), browser.page.click('#zip')]);
    const unpacked = fs.mkdtempSync(path.join(os.tmpdir(), 'upgrade-release-page-'));
    fs.copyFileSync(await download.path(), path.join(unpacked, 'folder.zip'));
    execFileSync('unzip', ['-q', 'folder.zip', '-d', 'folder'], { cwd: unpacked });
    const expected = readFolder(path.join(top, 'samples', 'expected', layout));
    const got = readFolder(path.join(unpacked, 'folder'));
    assert.deepEqual(Object.keys(got), Object.keys(expected), `${layout} sample: the files in the zip`);
    for (const name of Object.keys(expected)) assert.ok(got[name].equals(expected[name]), `${layout} sample: ${name}`);
    assert.deepEqual(browser.errors, [], `${layout} sample: errors on the page`);
    fs.rmSync(unpacked, { recursive: true, force: true });
    console.log(`page: the ${layout} sample converted as expected`);
  } finally {
    await browser.close();
  }
}
