// The page in headless Chromium: the bundled samples and a failing pair go
// through the page, and what it shows and gives to download must be, byte for
// byte, what the native programs make of the same files.
//   node web/tests/page.test.mjs NATIVE_DIR ARTIFACT_DIR
// NATIVE_DIR holds the native upgrade121 and upgradeold (built by CMake in
// NATIVE_DIR/upgrade121/ and NATIVE_DIR/upgradeold/, or side by side).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { convert, openPage } from './browser.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const [nativeDir, artifacts] = process.argv.slice(2);
if (!nativeDir || !artifacts) throw new Error('usage: page.test.mjs NATIVE_DIR ARTIFACT_DIR');
fs.mkdirSync(artifacts, { recursive: true });

function nativeProgram(name) {
  const candidates = [path.join(nativeDir, name, name), path.join(nativeDir, name)];
  const found = candidates.find((p) => fs.existsSync(p) && fs.statSync(p).isFile());
  if (!found) throw new Error(`no native ${name} in ${nativeDir}`);
  return path.resolve(found);
}

function readFolder(folder) {
  return Object.fromEntries(fs.readdirSync(folder).sort().map((name) => [name, fs.readFileSync(path.join(folder, name))]));
}

// What the native programs leave, and the stop message of the one that stops.
function runNative(files, programs) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'upgrade-web-native-'));
  for (const file of files) fs.copyFileSync(file, path.join(folder, path.basename(file)));
  let stop = null;
  for (const program of programs) {
    const run = spawnSync(nativeProgram(program), [], { cwd: folder });
    if (run.status !== 0) {
      stop = { program, status: run.status, output: run.stdout.toString('latin1') };
      break;
    }
  }
  const result = { files: readFolder(folder), stop };
  fs.rmSync(folder, { recursive: true, force: true });
  return result;
}

async function downloaded(page, selector) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

// The page's table, every file's download and the zip must match the folder.
async function checkFolder(page, expected, label) {
  const rows = await page.$$eval('#files tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
  assert.deepEqual(rows.map(([name, size]) => [name, Number(size)]).sort(),
    Object.entries(expected).map(([name, bytes]) => [name, bytes.length]).sort(), `${label}: the files shown`);
  for (const name of Object.keys(expected)) {
    const file = await downloaded(page, `#files a[download="${name}"]`);
    assert.equal(file.name, name);
    assert.ok(file.bytes.equals(expected[name]), `${label}: the download of ${name}`);
  }
  const zip = await downloaded(page, '#zip');
  const unpacked = fs.mkdtempSync(path.join(os.tmpdir(), 'upgrade-web-zip-'));
  fs.writeFileSync(path.join(unpacked, 'folder.zip'), zip.bytes);
  execFileSync('unzip', ['-q', 'folder.zip', '-d', 'folder'], { cwd: unpacked });
  const inZip = readFolder(path.join(unpacked, 'folder'));
  assert.deepEqual(Object.keys(inZip), Object.keys(expected), `${label}: the names in the zip`);
  for (const name of Object.keys(expected)) assert.ok(inZip[name].equals(expected[name]), `${label}: ${name} in the zip`);
  fs.rmSync(unpacked, { recursive: true, force: true });
  const settings = expected['PALVORIN.INI'];
  if (settings) assert.equal(await page.textContent('#settings'), settings.toString('latin1'), `${label}: the new PALVORIN.INI shown`);
}

const sample = (layout) => ['PALVORIN.INI', 'PALVORIN.DAT'].map((name) => path.join(top, 'samples', layout, name));
const cases = [
  { label: '121 sample, one file at a time', files: sample('121'), oneAtATime: true, found: '121 layout', programs: ['upgrade121'] },
  { label: 'old sample, dropped', files: sample('old'), drop: true, found: 'old layout', programs: ['upgradeold', 'upgrade121'], screenshot: 'result-old-sample' },
  {
    // A 121 settings file with an old-layout phone book, converted as 121:
    // the phone book backup is too short.
    label: 'failing pair',
    files: [path.join(top, 'samples/121/PALVORIN.INI'), path.join(top, 'samples/old/PALVORIN.DAT')],
    found: 'old layout',
    layout: '121',
    programs: ['upgrade121'],
    screenshot: 'result-failing-pair',
  },
  // The page in one file, opened from its folder: no server, no network.
  { label: 'old sample, page in one file from its folder', files: sample('old'), singleFile: true, found: 'old layout', programs: ['upgradeold', 'upgrade121'] },
];
const singleFile = path.join(nativeDir, 'palvorin-upgrade.html');

let failures = 0;
for (const c of cases) {
  const browser = await openPage(c.singleFile ? { file: singleFile } : {});
  try {
    const expected = runNative(c.files, c.programs);
    await convert(browser.page, c.files, { layout: c.layout, oneAtATime: c.oneAtATime, drop: c.drop });
    assert.equal(await browser.page.locator('#chosen li').count(), c.files.length, `${c.label}: the files listed`);
    assert.match(await browser.page.textContent('#found'), new RegExp(c.found), `${c.label}: the layout found`);
    const outcome = await browser.page.textContent('#outcome');
    if (expected.stop) {
      assert.ok(outcome.includes(`${expected.stop.program} stopped with code ${expected.stop.status}.`), `${c.label}: ${outcome}`);
      assert.ok(outcome.includes(expected.stop.output.trim()), `${c.label}: the stop message in ${outcome}`);
    } else {
      assert.match(outcome, new RegExp(`Converted by ${c.programs.join(', then ')}`), `${c.label}: ${outcome}`);
    }
    await checkFolder(browser.page, expected.files, c.label);
    assert.deepEqual(browser.errors, [], `${c.label}: errors on the page`);
    if (c.screenshot) await browser.page.screenshot({ path: path.join(artifacts, `${c.screenshot}.png`), fullPage: true });
    console.log(`ok   ${c.label}`);
  } catch (error) {
    failures += 1;
    console.log(`FAIL ${c.label}: ${error.message}`);
    await browser.page.screenshot({ path: path.join(artifacts, `failed-${c.label.replace(/ /g, '-')}.png`), fullPage: true }).catch(() => {});
  } finally {
    await browser.close();
  }
}

// Readable on a phone: the result fits the width of a small screen.
{
  const browser = await openPage({ viewport: { width: 360, height: 740 } });
  try {
    await convert(browser.page, sample('old'));
    const overflow = await browser.page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} pixels wider than a phone's screen`);
    await browser.page.screenshot({ path: path.join(artifacts, 'result-phone.png'), fullPage: true });
    console.log('ok   phone width');
  } catch (error) {
    failures += 1;
    console.log(`FAIL phone width: ${error.message}`);
  } finally {
    await browser.close();
  }
}
console.log(failures === 0 ? 'all browser tests passed' : `${failures} browser test(s) failed`);
process.exitCode = failures === 0 ? 0 : 1;
