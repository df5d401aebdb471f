#!/usr/bin/env node
// Runs one program of upgrade.wasm on the current directory as the native
// programs run: the directory's files in, the files the program leaves out,
// its stop message on standard output, its code as the exit status.
//   node web/run-wasm.mjs PROGRAM [ARGUMENT]...
//                                       PROGRAM: upgrade121, upgradeold or
//                                       palvorin-upgrade (or a path ending in
//                                       that name); arguments for the last
// A file with no write permission bit goes in read-only; a directory goes in
// as an empty directory. A file size limit (RLIMIT_FSIZE) applies to the
// program's writes. UPGRADE_WASM names another module than the one beside
// this script.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadPrograms } from './upgrade.mjs';

const program = path.basename(process.argv[2] ?? '').replace(/\.[^.]*$/, '');
const wasmPath = process.env.UPGRADE_WASM ?? path.join(path.dirname(fileURLToPath(import.meta.url)), 'upgrade.wasm');

// Linux gives the limit only in /proc; "unlimited" or no such file: none.
function fileSizeLimit() {
  try {
    const line = fs.readFileSync('/proc/self/limits', 'latin1').split('\n').find((l) => l.startsWith('Max file size'));
    const soft = line?.slice('Max file size'.length).trim().split(/\s+/)[0];
    return soft === undefined || soft === 'unlimited' ? undefined : Number(soft);
  } catch {
    return undefined;
  }
}

function readFolder() {
  return fs.readdirSync('.', { withFileTypes: true }).map((entry) => {
    if (entry.isDirectory()) return { name: entry.name, bytes: new Uint8Array(0), readOnly: false, directory: true };
    const status = fs.statSync(entry.name);
    return { name: entry.name, bytes: fs.readFileSync(entry.name), readOnly: (status.mode & 0o222) === 0, directory: false };
  });
}

function sameBytes(a, b) {
  return a.length === b.length && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
}

// Makes the directory what the program left. A new name holding the bytes of
// a file whose name is gone or now holds other bytes is that file renamed, and
// is renamed here too (a file size limit must not stand in the way); every
// other changed or new file is written.
function writeFolder(before, after) {
  const beforeByName = new Map(before.map((f) => [f.name, f]));
  const afterByName = new Map(after.map((f) => [f.name, f]));
  const unchanged = (file, old) =>
    old !== undefined && old.directory === file.directory && old.readOnly === file.readOnly && sameBytes(old.bytes, file.bytes);
  const movable = before.filter((f) => !f.directory && !unchanged(f, afterByName.get(f.name)));
  const renames = [];
  for (const file of after) {
    if (file.directory || beforeByName.has(file.name)) continue;
    const source = movable.findIndex((f) => f.readOnly === file.readOnly && sameBytes(f.bytes, file.bytes));
    if (source >= 0) renames.push([movable.splice(source, 1)[0].name, file.name]);
  }
  // Through temporary names, as one name may be both a source and a target.
  renames.forEach(([from], i) => fs.renameSync(from, `.run-wasm-${i}`));
  renames.forEach(([, to], i) => fs.renameSync(`.run-wasm-${i}`, to));
  const renamedTo = new Set(renames.map(([, to]) => to));
  for (const file of before) {
    if (!afterByName.has(file.name) && !renames.some(([from]) => from === file.name)) {
      fs.rmSync(file.name, { recursive: true, force: true });
    }
  }
  for (const file of after) {
    const old = beforeByName.get(file.name);
    if (renamedTo.has(file.name) || unchanged(file, old)) continue;
    if (file.directory) {
      fs.mkdirSync(file.name);
      continue;
    }
    if (old && !renames.some(([from]) => from === file.name)) fs.rmSync(file.name, { recursive: true, force: true });
    fs.writeFileSync(file.name, file.bytes, { mode: file.readOnly ? 0o444 : 0o666 });
  }
}

const programs = await loadPrograms(fs.readFileSync(wasmPath));
const before = readFolder();
const result = programs.run(program, before, { fileSizeLimit: fileSizeLimit(), arguments: process.argv.slice(3) });
writeFolder(before, result.files);
fs.writeSync(1, result.outputBytes);
process.exitCode = result.status;
