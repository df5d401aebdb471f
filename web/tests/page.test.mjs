// The page in headless Chromium, as users meet it: folders and files chosen
// or dropped, conversions that succeed and stop, one after another. What the
// page says and gives to download must be, byte for byte, what the native
// palvorin-upgrade prints and makes of the same files; a stop offers nothing
// to download.
//   node --test web/tests/page.test.mjs
// Environment: NATIVE_DIR holds the native palvorin-upgrade (built by CMake
// in NATIVE_DIR/palvorin-upgrade/, or beside it) and palvorin-upgrade.html,
// the page in one file (default build, the default preset's folder);
// ARTIFACT_DIR receives the screenshots (default build/web-artifacts).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { convert, convertChosen, dropPaths, openPage, taken, watchReads, withoutMethods } from './browser.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const nativeDir = path.resolve(top, process.env.NATIVE_DIR ?? 'build');
// The page in one file, as a user opens it from a folder.
const onePage = path.join(nativeDir, 'palvorin-upgrade.html');
const artifacts = path.resolve(top, process.env.ARTIFACT_DIR ?? 'build/web-artifacts');
fs.mkdirSync(artifacts, { recursive: true });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'upgrade-web-test-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

function nativeProgram(name) {
  const candidates = [path.join(nativeDir, name, name), path.join(nativeDir, name)];
  const found = candidates.find((p) => fs.existsSync(p) && fs.statSync(p).isFile());
  if (!found) throw new Error(`no native ${name} in ${nativeDir}`);
  return found;
}

// The files of a folder, { name: bytes }; its subfolders are left out.
function readFolder(folder) {
  const names = fs.readdirSync(folder, { withFileTypes: true }).filter((entry) => !entry.isDirectory()).map((entry) => entry.name);
  return Object.fromEntries(names.sort().map((name) => [name, fs.readFileSync(path.join(folder, name))]));
}

const subfoldersOf = (folder) => fs.readdirSync(folder, { withFileTypes: true }).filter((entry) => entry.isDirectory()).map((entry) => entry.name);

// A folder of files ({ name: bytes }; a name may lead into a subfolder),
// made afresh under the scratch folder.
let folders = 0;
function makeFolder(files, name = `folder-${++folders}`) {
  const folder = path.join(scratch, name);
  fs.mkdirSync(folder, { recursive: true });
  for (const [file, bytes] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
    fs.writeFileSync(path.join(folder, file), bytes);
  }
  return folder;
}

// What the native palvorin-upgrade, given these arguments, leaves of these
// files (and the subfolders), its exit status and what it prints.
function runNative(files, args = []) {
  const folder = makeFolder(files, `native-${++folders}`);
  const run = spawnSync(nativeProgram('palvorin-upgrade'), args, { cwd: folder });
  return { files: readFolder(folder), subfolders: subfoldersOf(folder), status: run.status, output: run.stdout.toString('latin1') };
}

// The program's output as the page shows it: line by line.
const shownOutput = (output) => output.replace(/\r\n/g, '\n').trimEnd();

const sampleFile = (layout, name) => fs.readFileSync(path.join(top, 'samples', layout, name));
const pair = (layout) => ({ 'PALVORIN.INI': sampleFile(layout, 'PALVORIN.INI'), 'PALVORIN.DAT': sampleFile(layout, 'PALVORIN.DAT') });
// A 121 pair whose settings hold no whole numbers on line 2: the conversion
// stops with code 106 and leaves an empty PALVORIN.INI.
const stoppingPair = () => {
  const lines = sampleFile('121', 'PALVORIN.INI').toString('latin1').split('\r\n');
  lines[1] = 'soon, often';
  return { ...pair('121'), 'PALVORIN.INI': Buffer.from(lines.join('\r\n'), 'latin1') };
};

// Runs a test's body on a fresh page; a failing test leaves a screenshot.
async function withPage(t, { expectErrors, ...options }, body) {
  const browser = await openPage(options);
  try {
    await body(browser.page);
    if (!expectErrors) assert.deepEqual(browser.errors, [], 'errors on the page');
  } catch (error) {
    const name = t.name.replace(/[^A-Za-z0-9]+/g, '-').slice(0, 60);
    await browser.page.screenshot({ path: path.join(artifacts, `failed-${name}.png`), fullPage: true }).catch(() => {});
    throw error;
  } finally {
    await browser.close();
  }
}

async function chooseFolder(page, folder) {
  await page.setInputFiles('#pick-folder', folder);
  await taken(page);
}

async function chooseFiles(page, folder) {
  await page.setInputFiles('#pick-files', fs.readdirSync(folder).map((name) => path.join(folder, name)));
  await taken(page);
}

async function downloaded(page, selector) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

// The folder listed on the page, and as it should be: [name, bytes] rows, a
// subfolder as "NAME/" with "—".
const shownFiles = async (page, scope) =>
  (await page.$$eval(`${scope} #files tr`, (trs) => trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent]))).sort();
const listing = ({ files, subfolders }) =>
  [...Object.entries(files).map(([name, bytes]) => [name, String(bytes.length)]), ...subfolders.map((name) => [`${name}/`, '—'])].sort();

// Every file the page offers to download, one link at a time: { name: bytes }.
async function downloads(page) {
  const files = {};
  for (const name of await page.$$eval('#files a[download]', (links) => links.map((a) => a.download))) {
    const file = await downloaded(page, `#files a[download="${name}"]`);
    assert.equal(file.name, name);
    files[name] = file.bytes;
  }
  return files;
}

// The files in the page's zip: { name: bytes }.
async function zipped(page) {
  const zip = await downloaded(page, '#zip');
  assert.equal(zip.name, 'palvorin.zip');
  const unpacked = makeFolder({ 'folder.zip': zip.bytes }, `zip-${++folders}`);
  execFileSync('unzip', ['-q', 'folder.zip', '-d', 'folder'], { cwd: unpacked });
  return readFolder(path.join(unpacked, 'folder'));
}

const sameFiles = (got, expected, what) => {
  assert.deepEqual(Object.keys(got).sort(), Object.keys(expected).sort(), `the names of ${what}`);
  for (const [name, bytes] of Object.entries(expected)) assert.ok(got[name].equals(bytes), `${name} in ${what}`);
};

// The steps after a success, in order: { step: 'remove', 'put' or undefined,
// names: the files to remove, as the page names them }.
const nextSteps = (page) => page.$$eval('#next-steps > li', (lis) =>
  lis.map((li) => ({ step: li.dataset.step, names: [...li.querySelectorAll('li > code:first-child')].map((code) => code.textContent) })));

// The characters the preview shows for the bytes above 127 that the tests
// use, in each character set the page offers; a byte below 128 shows as ASCII.
const HIGH_CHARACTERS = {
  0x84: { cp437: 'ä', cp850: 'ä', cp1252: '„' },
  0x9b: { cp437: '¢', cp850: 'ø', cp1252: '›' },
  0xb5: { cp437: '╡', cp850: 'Á', cp1252: 'µ' },
};
const shownAs = (bytes, characters) => Array.from(bytes, (byte) => {
  if (byte < 128) return String.fromCharCode(byte);
  assert.ok(HIGH_CHARACTERS[byte]?.[characters], `a test byte ${byte} in ${characters}`);
  return HIGH_CHARACTERS[byte][characters];
}).join('');

// The line shown before Convert is the one palvorin-upgrade --check prints.
async function checkFound(page, files) {
  assert.equal(await page.textContent('#found'), shownOutput(runNative(files, ['--check']).output), 'the line before Convert');
}

// A success: the words palvorin-upgrade prints, and the table, every file's
// download, the zip and the shown PALVORIN.INI are the native program's folder.
// Gives what was downloaded: { files, zip }, each { name: bytes } (Chromium
// lets a page download ten files in a row, not more).
async function checkSuccess(page, files) {
  const expected = runNative(files);
  assert.equal(expected.status, 0, 'the native program succeeds');
  await checkFound(page, files);
  assert.equal(await page.textContent('#output'), shownOutput(expected.output), 'what the program printed');
  assert.match(await page.textContent('#outcome'), /files on your disk were not changed/);
  assert.deepEqual(await shownFiles(page, '#result'), listing(expected), 'the files shown');
  const got = { files: await downloads(page), zip: await zipped(page) };
  sameFiles(got.files, expected.files, 'the downloads');
  sameFiles(got.zip, expected.files, 'the zip');
  assert.equal(await page.textContent('#settings'), shownAs(expected.files['PALVORIN.INI'], await page.inputValue('#characters')), 'the new PALVORIN.INI shown');
  // The next steps remove the files the run replaced, named as in the folder,
  // and nothing else; a note says what names not in capitals mean.
  const steps = await nextSteps(page);
  assert.match(await page.textContent('#next-steps'), /Close the dialer.*Keep a copy/);
  const replaced = Object.keys(files).filter((name) => !name.includes('/') && !expected.files[name]?.equals(files[name]));
  assert.deepEqual(steps.flatMap((s) => (s.step === 'remove' ? s.names : [])).sort(), replaced.sort(), 'the files to remove');
  assert.equal(await page.locator('#case-note').count(), replaced.some((name) => name !== name.toUpperCase()) ? 1 : 0, 'the note on names not in capitals');
  await checkNothingFalse(page);
  return got;
}

// A stop: its message and code's meaning, the files untouched, nothing to
// download, and the folder the stopped run left listed as incomplete.
async function checkStop(page, files) {
  const expected = runNative(files);
  assert.notEqual(expected.status, 0, 'the native program stops');
  await checkFound(page, files);
  const outcome = await page.textContent('#outcome');
  assert.ok(outcome.includes(`stopped with code ${expected.status}.`), outcome);
  assert.equal(await page.textContent('#output'), shownOutput(expected.output), 'what the program printed');
  assert.match(outcome, /files on your disk were not changed/);
  assert.match(outcome, /What to do: /);
  assert.equal(await page.locator('#result a').count(), 0, 'nothing to download after a stop');
  assert.equal(await page.locator('#settings').count(), 0, 'no settings shown as a result');
  assert.match(await page.textContent('#stopped summary'), /incomplete/);
  assert.deepEqual(await shownFiles(page, '#stopped'), listing(expected), 'the files the stopped run left');
  await checkNothingFalse(page);
}

// No link that offers anything but what it says, and nothing left of an
// earlier result.
async function checkNothingFalse(page) {
  assert.equal(await page.locator('a[href="#"], a:not([href])').count(), 0, 'a link to nothing');
}

async function checkNoResult(page) {
  assert.ok(await page.locator('#result').isHidden(), 'the result is hidden');
  assert.equal(await page.locator('#result a, #result tr, #result pre').count(), 0, 'nothing of the earlier result is left');
  await checkNothingFalse(page);
}

const layoutFound = (page) => page.getAttribute('#found', 'data-layout');
const overflow = (page) => page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);

test('a fresh page: nothing offered, Clear hidden, Convert disabled', (t) => withPage(t, {}, async (page) => {
  await page.waitForFunction(() => document.getElementById('found').dataset.layout === 'none');
  assert.ok(await page.locator('#clear').isHidden(), 'Clear is hidden');
  assert.ok(await page.locator('#convert').isDisabled());
  await checkNoResult(page);
}));

test('the 121 sample, chosen one file at a time', (t) => withPage(t, {}, async (page) => {
  const folder = makeFolder(pair('121'));
  await convert(page, ['PALVORIN.INI', 'PALVORIN.DAT'].map((name) => path.join(folder, name)), { oneAtATime: true });
  assert.equal(await page.locator('#chosen li').count(), 2);
  assert.equal(await layoutFound(page), '121');
  await checkSuccess(page, pair('121'));
}));

test('the old sample, dropped as files', (t) => withPage(t, {}, async (page) => {
  const folder = makeFolder(pair('old'));
  await convert(page, ['PALVORIN.INI', 'PALVORIN.DAT'].map((name) => path.join(folder, name)), { drop: true });
  assert.equal(await layoutFound(page), 'old');
  await checkSuccess(page, pair('old'));
}));

// A dialer's folder of 40 files: the pair of the old sample in the case a DOS
// folder may give, beside the program, its help, a log and more.
function dialerFolder() {
  const files = { 'palvorin.ini': sampleFile('old', 'PALVORIN.INI'), 'Palvorin.Dat': sampleFile('old', 'PALVORIN.DAT') };
  const others = { 'PALVORIN.EXE': crypto.randomBytes(1200 * 1024), 'PALVORIN.HLP': Buffer.alloc(40000, 0x41), 'PALVORIN.LOG': Buffer.from('dialled\r\n') };
  for (let i = 0; Object.keys(others).length < 38; ++i) others[`NOTE${i}.TXT`] = Buffer.from(`note ${i}\r\n`);
  const folder = makeFolder({ ...files, ...others }, `DIALER-${++folders}`);
  assert.equal(fs.readdirSync(folder).length, 40);
  return { folder, files };
}

// The page read these files' bytes, each once, and nothing else.
async function checkReads(page, files) {
  const reads = await page.evaluate(() => window.fileReads);
  assert.deepEqual(reads.map((read) => read.name).sort(), Object.keys(files).sort(), 'the files read');
  assert.equal(reads.reduce((sum, read) => sum + read.size, 0), Object.values(files).reduce((sum, bytes) => sum + bytes.length, 0), 'the bytes read');
}

test('a dialer folder of 40 files with a 1.2 MB program, chosen: only the pair is read', (t) => withPage(t, { init: [[watchReads]] }, async (page) => {
  const { folder, files } = dialerFolder();
  await chooseFolder(page, folder);
  assert.deepEqual((await page.$$eval('#chosen li', (lis) => lis.map((li) => li.textContent.split(' ')[0]))).sort(), Object.keys(files).sort());
  assert.match(await page.textContent('#left-out'), /and 35 more/);
  assert.equal(await layoutFound(page), 'old');
  await checkReads(page, files);
  await convertChosen(page);
  await checkSuccess(page, files);
}));

// Real drops, through Chromium's own drag and drop, on the page in one file
// opened from its folder (file://), where Chromium refuses the entries API:
// what is dropped, the files the page takes from it, and what it leaves out.
const hundredFifty = () => {
  const others = {};
  for (let i = 0; Object.keys(others).length < 148; ++i) others[`F${String(i).padStart(3, '0')}.TXT`] = Buffer.from(`${i}`);
  return { folder: makeFolder({ ...others, ...pair('121') }, `DIALER-${++folders}`), files: pair('121') };
};
const REAL_DROPS = [
  ['the two files', () => {
    const folder = makeFolder(pair('old'));
    return { dropped: ['PALVORIN.INI', 'PALVORIN.DAT'].map((name) => path.join(folder, name)), files: pair('old'), leftOut: '' };
  }],
  ['the dialer\'s folder of 40 files', () => {
    const { folder, files } = dialerFolder();
    return { dropped: [folder], files, leftOut: /and 35 more/, screenshot: 'file-page-drop.png' };
  }],
  ['a folder of 150 entries, every one read', () => {
    const { folder, files } = hundredFifty();
    return { dropped: [folder], files, leftOut: /and 145 more/ };
  }],
];
for (const [label, make] of REAL_DROPS) {
  test(`dropped on the page opened from file://: ${label}`, (t) => withPage(t, { file: onePage, init: [[watchReads]] }, async (page) => {
    const { dropped, files, leftOut, screenshot } = make();
    await dropPaths(page, dropped);
    await taken(page);
    assert.deepEqual((await page.$$eval('#chosen li', (lis) => lis.map((li) => li.textContent.split(' ')[0]))).sort(), Object.keys(files).sort());
    if (typeof leftOut === 'string') assert.equal(await page.textContent('#left-out'), leftOut);
    else assert.match(await page.textContent('#left-out'), leftOut);
    await checkReads(page, files);
    if (screenshot) await page.screenshot({ path: path.join(artifacts, screenshot), fullPage: true });
    await convertChosen(page);
    await checkSuccess(page, files);
  }));
}

// Each way of reading a drop, taken in turn from the page: where the browser
// has no file system handles, the entries API (refused on file://), then the
// dropped Files. A drop that none of them reads is said in one sentence that
// names the way that works.
const DROP_WAYS = [
  ['served, without file system handles: the folder through the entries API', { lacking: ['getAsFileSystemHandle'], what: 'folder', read: true }],
  ['from file://, without file system handles: the two files through their Files', { file: onePage, lacking: ['getAsFileSystemHandle'], what: 'files', read: true }],
  ['from file://, with nothing but the Files: the two files', { file: onePage, lacking: ['getAsFileSystemHandle', 'webkitGetAsEntry'], what: 'files', read: true }],
  ['from file://, without file system handles: the folder cannot be read', { file: onePage, lacking: ['getAsFileSystemHandle'], what: 'folder', read: false }],
];
for (const [label, { file, lacking, what, read }] of DROP_WAYS) {
  test(`a drop ${label}`, (t) => withPage(t, { file, init: [[withoutMethods, lacking]] }, async (page) => {
    const folder = makeFolder(pair('121'), `DIALER-${++folders}`);
    await dropPaths(page, what === 'folder' ? [folder] : ['PALVORIN.INI', 'PALVORIN.DAT'].map((name) => path.join(folder, name)));
    await taken(page);
    if (read) {
      assert.equal(await layoutFound(page), '121');
      await convertChosen(page);
      await checkSuccess(page, pair('121'));
      return;
    }
    const said = await page.textContent('#found');
    assert.match(said, /^[^.]*“Choose a folder…”[^.]*\.$/, `one sentence naming the way that works: ${said}`);
    assert.doesNotMatch(said, /error|URI|malformed|DOMException/i, 'the browser\'s own words');
    assert.equal(await page.locator('#chosen li').count(), 0);
    assert.ok(await page.locator('#convert').isDisabled());
    await chooseFolder(page, folder);
    assert.equal(await layoutFound(page), '121');
  }));
}

test('a folder dropped together with a file: the file is taken, the folder is named as not read', (t) => withPage(t, {}, async (page) => {
  const folder = makeFolder(pair('old'), 'OLDDIAL');
  const loose = makeFolder({ 'PALVORIN.INI': sampleFile('121', 'PALVORIN.INI') });
  await dropPaths(page, [folder, path.join(loose, 'PALVORIN.INI')]);
  await taken(page);
  assert.deepEqual(await page.$$eval('#chosen li', (lis) => lis.map((li) => li.textContent)), [`PALVORIN.INI (${sampleFile('121', 'PALVORIN.INI').length} bytes)`]);
  assert.match(await page.textContent('#left-out'), /Not read: the folder OLDDIAL/);
  assert.equal(await layoutFound(page), 'unknown');
  assert.ok(await page.locator('#convert').isDisabled());
}));

test('convert A, then choose B, then Clear: no result outlives its files', (t) => withPage(t, {}, async (page) => {
  await chooseFolder(page, makeFolder(pair('old')));
  await convertChosen(page);
  await checkSuccess(page, pair('old'));
  await chooseFiles(page, makeFolder(pair('121')));
  assert.equal(await layoutFound(page), '121');
  await checkNoResult(page);
  await convertChosen(page);
  await checkSuccess(page, pair('121'));
  await page.click('#clear');
  await checkNoResult(page);
  assert.equal(await page.locator('#chosen li').count(), 0);
  assert.ok(await page.locator('#convert').isDisabled());
  assert.ok(await page.locator('#clear').isHidden());
}));

// A folder as its file system keeps it. Where case is not told apart
// (Windows, macOS), a name finds its file in any case, and writing over a
// file keeps the name it has.
class FolderModel {
  constructor(files, { caseApart }) {
    this.caseApart = caseApart;
    this.entries = new Map();
    for (const [name, bytes] of Object.entries(files)) this.write(name, bytes);
  }

  key(name) {
    return this.caseApart ? name : name.toUpperCase();
  }

  write(name, bytes) {
    this.entries.set(this.key(name), { name: this.entries.get(this.key(name))?.name ?? name, bytes });
  }

  remove(name) {
    assert.ok(this.entries.delete(this.key(name)), `${name} to remove is not in the folder`);
  }

  files() {
    return Object.fromEntries([...this.entries.values()].map(({ name, bytes }) => [name, bytes]));
  }
}

// The next steps followed on a model of the dialer's folder (with a program
// beside the pair): the converted files end up in place, every original kept
// in a backup, the rest of the folder as it was, as the native program leaves
// it; no step removes a file the conversion made.
const pairNamed = (layout, ini, dat) => ({ [ini]: sampleFile(layout, 'PALVORIN.INI'), [dat]: sampleFile(layout, 'PALVORIN.DAT') });
const NEXT_STEP_CASES = [
  // label, the files the page takes, the file system tells case apart, the
  // new files put in from the zip or each file's download
  ['the old pair in small letters, a folder that takes any case, the zip', pairNamed('old', 'palvorin.ini', 'palvorin.dat'), false, 'zip'],
  ['the old pair in small letters, a folder that tells case apart, each file', pairNamed('old', 'palvorin.ini', 'palvorin.dat'), true, 'files'],
  ['the 121 pair in mixed case, a folder that takes any case, each file', pairNamed('121', 'Palvorin.Ini', 'PALVORIN.dat'), false, 'files'],
  ['the 121 pair in capitals beside earlier backups of the old pair in small letters, a folder that takes any case, the zip',
    { ...pair('121'), 'pv_old.ini': sampleFile('old', 'PALVORIN.INI'), 'pv_old.dat': sampleFile('old', 'PALVORIN.DAT') }, false, 'zip'],
  ['the old pair in capitals, a folder that tells case apart, the zip', pair('old'), true, 'zip'],
];

for (const [label, files, caseApart, from] of NEXT_STEP_CASES) {
  test(`the next steps followed: ${label}`, (t) => withPage(t, {}, async (page) => {
    const dialer = { ...files, 'PALVORIN.EXE': Buffer.from('MZ the dialer') };
    await chooseFolder(page, makeFolder(dialer));
    await convertChosen(page);
    const got = await checkSuccess(page, files);
    if (label.startsWith('the old pair in small letters, a folder that takes')) {
      await page.locator('#result').screenshot({ path: path.join(artifacts, 'next-steps-lower-case.png') });
    }
    const folder = new FolderModel(dialer, { caseApart });
    const steps = await nextSteps(page);
    assert.ok(steps.findIndex((s) => s.step === 'remove') < steps.findIndex((s) => s.step === 'put'), 'the replaced files go first');
    for (const { step, names } of steps) {
      if (step === 'remove') for (const name of names) folder.remove(name);
      if (step === 'put') for (const [name, bytes] of Object.entries(got[from])) folder.write(name, bytes);
    }
    sameFiles(folder.files(), runNative(dialer).files, 'the dialer\'s folder after the steps');
  }));
}

// Clear while the files are still being read: Clear is there to press, and
// the files, once read, must not come back.
test('Clear during a slow read: the files stay cleared', (t) => withPage(t, { init: [[watchReads]] }, async (page) => {
  await page.waitForFunction(() => document.getElementById('found').dataset.layout === 'none');
  await page.evaluate(() => window.holdReads());
  await page.setInputFiles('#pick-folder', makeFolder(pair('old')));
  await page.waitForFunction(() => window.fileReads.length > 0);
  assert.equal(await layoutFound(page), 'reading');
  await page.click('#clear', { timeout: 2000 });
  await page.evaluate(async () => {
    window.releaseReads();
    await new Promise((resolve) => setTimeout(resolve, 200));
  });
  assert.equal(await page.locator('#chosen li').count(), 0, 'files chosen after Clear');
  assert.equal(await layoutFound(page), 'none');
  assert.ok(await page.locator('#convert').isDisabled());
  await checkNoResult(page);
}));

test('a stop after a success replaces the success entirely', (t) => withPage(t, {}, async (page) => {
  await chooseFolder(page, makeFolder(pair('old')));
  await convertChosen(page);
  await chooseFolder(page, makeFolder(stoppingPair()));
  await checkNoResult(page);
  await convertChosen(page);
  await checkStop(page, stoppingPair());
  assert.equal(await page.locator('.success').count(), 0);
}));

// An earlier run's backup of each name in the folder: the page takes it, and
// the run stops where the program stops (never writing over the backup).
const EARLIER_BACKUPS = [['old', 'PV_OLD.INI'], ['old', 'PV_OLD.DAT'], ['old', 'PV_121.INI'], ['old', 'PV_121.DAT'], ['121', 'PV_121.INI']];
for (const [layout, backup] of EARLIER_BACKUPS) {
  test(`a stop on a fresh page: an earlier ${backup} beside the ${layout} pair`, (t) => withPage(t, {}, async (page) => {
    const files = { ...pair(layout), [backup]: Buffer.from('an earlier backup\r\n') };
    await chooseFolder(page, makeFolder({ ...files, 'README.TXT': Buffer.from('x') }));
    assert.equal(await page.locator('#chosen li').count(), 3);
    await convertChosen(page);
    await checkStop(page, files);
  }));
}

// A folder named like a backup is listed as a folder and never offered to
// download: beside the 121 pair, PV_OLD.DAT is left alone (a success), and
// PV_121.DAT stops the run.
for (const [folderName, stops] of [['PV_OLD.DAT', false], ['PV_121.DAT', true]]) {
  test(`a folder named ${folderName} beside the 121 pair`, (t) => withPage(t, {}, async (page) => {
    const files = { ...pair('121'), [`${folderName}/NOTE.TXT`]: Buffer.from('a note\r\n') };
    await chooseFolder(page, makeFolder(files));
    assert.ok((await page.textContent('#chosen')).includes(`${folderName}/ (a folder)`));
    await convertChosen(page);
    if (stops) await checkStop(page, files);
    else await checkSuccess(page, files);
    assert.equal(await page.locator(`#result a[download="${folderName}"]`).count(), 0, 'a link for the folder');
  }));
}

// A phone book made by the DOS dialer holds its names in a DOS code page
// (here 850: Mäkelä, Søren, Álvarez). The preview shows them in the
// characters the user picks, DOS by default for the old layout, and keeps
// the pick for the next result; the downloads keep their bytes.
test('the new PALVORIN.INI shown in DOS and Windows characters', (t) => withPage(t, {}, async (page) => {
  const files = { 'PALVORIN.INI': sampleFile('old', 'PALVORIN.INI'), 'PALVORIN.DAT': Buffer.from('M\x84kel\x84\r\n09 1\r\nS\x9bren\r\n09 2\r\n\xb5lvarez\r\n09 3\r\n', 'latin1') };
  const names = { cp850: ['Mäkelä', 'Søren', 'Álvarez'], cp437: ['Mäkelä', 'S¢ren', '╡lvarez'], cp1252: ['M„kel„', 'S›ren', 'µlvarez'] };
  const settings = runNative(files).files['PALVORIN.INI'];
  await chooseFolder(page, makeFolder(files));
  await convertChosen(page);
  assert.equal(await page.inputValue('#characters'), 'cp850', 'the characters of a DOS layout');
  for (const characters of ['cp850', 'cp437', 'cp1252']) {
    await page.selectOption('#characters', characters);
    const shown = await page.textContent('#settings');
    assert.equal(shown, shownAs(settings, characters), characters);
    names[characters].forEach((name, k) => assert.ok(shown.includes(`Name${k}=${name}\r\n`), `${name} in ${characters}`));
    await page.locator('#preview').screenshot({ path: path.join(artifacts, `preview-${characters}.png`) });
  }
  await checkSuccess(page, files);
  await chooseFolder(page, makeFolder(files));
  await convertChosen(page);
  assert.equal(await page.inputValue('#characters'), 'cp1252', 'the pick kept for the next result');
  assert.equal(await page.textContent('#settings'), shownAs(settings, 'cp1252'));
}));

test('a long old-layout phone book goes through both programs', (t) => withPage(t, {}, async (page) => {
  const lines = [];
  for (let k = 0; k < 10; ++k) lines.push(`A rather long name for entry number ${k}`, `+44 (0)20 7946 0${String(k).padStart(3, '0')} ext. 1234`);
  const files = { 'PALVORIN.INI': sampleFile('old', 'PALVORIN.INI'), 'PALVORIN.DAT': Buffer.from(`${lines.join('\r\n')}\r\n`, 'latin1') };
  assert.ok(files['PALVORIN.DAT'].length > 571);
  await chooseFolder(page, makeFolder(files));
  assert.equal(await layoutFound(page), 'old');
  await convertChosen(page);
  await checkSuccess(page, files);
}));

test('a sectioned PALVORIN.INI: Convert disabled, with the reason', (t) => withPage(t, {}, async (page) => {
  const converted = runNative(pair('121')).files;
  await chooseFolder(page, makeFolder(converted));
  assert.equal(await layoutFound(page), 'sectioned');
  await checkFound(page, converted);
  assert.ok(await page.locator('#convert').isDisabled());
}));

test('no phone book: the layout cannot be told, and the page says why', (t) => withPage(t, {}, async (page) => {
  await chooseFolder(page, makeFolder({ 'PALVORIN.INI': sampleFile('121', 'PALVORIN.INI'), 'DIALER.EXE': Buffer.alloc(10) }));
  assert.equal(await layoutFound(page), 'unknown');
  await checkFound(page, { 'PALVORIN.INI': sampleFile('121', 'PALVORIN.INI') });
  assert.ok(await page.locator('#convert').isDisabled());
}));

test('files too large for the page: Convert disabled, with the reason', (t) => withPage(t, {}, async (page) => {
  const files = { 'PALVORIN.INI': sampleFile('old', 'PALVORIN.INI'), 'PALVORIN.DAT': Buffer.alloc(1100 * 1024, 0x41) };
  await chooseFolder(page, makeFolder(files));
  assert.equal(await layoutFound(page), 'too-large');
  assert.match(await page.textContent('#found'), /too large for this page/);
  assert.ok(await page.locator('#convert').isDisabled());
}));

test('the page in one file, opened from its folder, converts the old sample', (t) => withPage(t, { file: path.join(nativeDir, 'palvorin-upgrade.html') }, async (page) => {
  await chooseFolder(page, makeFolder(pair('old')));
  await convertChosen(page);
  await checkSuccess(page, pair('old'));
}));

test('index.html opened from its folder says to open the page in one file', (t) => withPage(t, { file: path.join(top, 'web/index.html'), expectErrors: true }, async (page) => {
  await page.waitForSelector('#cannot-start:not([hidden])');
  assert.match(await page.textContent('#cannot-start'), /palvorin-upgrade\.html/);
}));

// The page as it reads after a success, a second choice and a stop, at a
// desktop's and a phone's width: kept as screenshots, and nothing wider than
// the screen.
for (const [label, viewport] of [['desktop', { width: 1000, height: 900 }], ['phone', { width: 320, height: 640 }]]) {
  test(`${label} width: success, second choice, stop`, (t) => withPage(t, { viewport }, async (page) => {
    const shot = async (name) => {
      assert.ok(await overflow(page) <= 0, `${name}: the page is ${await overflow(page)} pixels wider than the screen`);
      await page.screenshot({ path: path.join(artifacts, `${label}-${name}.png`), fullPage: true });
    };
    await chooseFolder(page, makeFolder(pair('old')));
    await convertChosen(page);
    await shot('success');
    await chooseFiles(page, makeFolder(pair('121')));
    await shot('second-choice');
    await chooseFolder(page, makeFolder(stoppingPair()));
    await convertChosen(page);
    await page.click('#stopped summary');
    await shot('stop');
  }));
}
