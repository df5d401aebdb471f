// The module's layout check (check_layout, and palvorin-upgrade --check run in
// the module) against the native palvorin-upgrade: for each folder, the same
// finding, the very words the native program prints with --check, and the
// folder unchanged.
//   node web/tests/layout.test.mjs NATIVE_PALVORIN_UPGRADE [WASM]
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadPrograms } from '../upgrade.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const [nativeArgument, wasm = path.join(top, 'web/upgrade.wasm')] = process.argv.slice(2);
const native = nativeArgument && path.resolve(nativeArgument);
if (!native) throw new Error('usage: layout.test.mjs NATIVE_PALVORIN_UPGRADE [WASM]');
const programs = await loadPrograms(fs.readFileSync(wasm));

const sample = (name) => fs.readFileSync(path.join(top, 'samples', name));
const file = (name, bytes) => ({ name, bytes: new Uint8Array(bytes), readOnly: false, directory: false });
const folders = {
  old_sample: [file('PALVORIN.INI', sample('old/PALVORIN.INI')), file('PALVORIN.DAT', sample('old/PALVORIN.DAT'))],
  sample_121_in_lower_case: [file('palvorin.ini', sample('121/PALVORIN.INI')), file('palvorin.dat', sample('121/PALVORIN.DAT'))],
  converted: [file('PALVORIN.INI', sample('expected/121/PALVORIN.INI'))],
  empty_folder: [],
  no_phone_book: [file('PALVORIN.INI', sample('old/PALVORIN.INI'))],
  empty_phone_book: [file('PALVORIN.INI', sample('old/PALVORIN.INI')), file('PALVORIN.DAT', [])],
  neither: [file('PALVORIN.INI', sample('121/PALVORIN.INI')), file('PALVORIN.DAT', sample('121/PALVORIN.DAT').subarray(0, 570))],
  stopped_after_renaming: [file('PV_121.INI', sample('121/PALVORIN.INI')), file('PV_121.DAT', sample('121/PALVORIN.DAT'))],
};
// The status of --check by what check_layout finds; a stopped conversion's
// files are none of the layouts, and --check ends with 0 (it would pick them up).
const statusOf = { 1: 0, 2: 0, 3: 0, 4: 110 };
const stopped = ['stopped_after_renaming'];

// The folder's files in a new directory.
function folderOf(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'layout-'));
  for (const f of files) fs.writeFileSync(path.join(folder, f.name), f.bytes);
  return folder;
}

for (const [name, files] of Object.entries(folders)) {
  const checked = folderOf(files);
  const check = spawnSync(native, ['--check'], { cwd: checked });
  const found = programs.layoutOf(files);
  assert.equal(`${found.checkText.replace(/\n/g, '\r\n')}\r\n`, check.stdout.toString('latin1'), `${name}: the words of --check`);
  assert.equal(found.checkStatus, check.status, `${name}: the status of --check`);
  assert.equal(stopped.includes(name) ? 0 : statusOf[found.layout], check.status, `${name}: the finding`);
  assert.deepEqual(programs.files().map((f) => [f.name, Buffer.from(f.bytes)]), files.map((f) => [f.name, Buffer.from(f.bytes)]),
    `${name}: the files changed`);
  fs.rmSync(checked, { recursive: true });
  console.log(`${name}: ${found.layout} "${found.checkText}"`);
}
console.log('layout check: the module and the native program agree');
