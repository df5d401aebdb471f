// Headless Chromium (Debian's) on the page served from 127.0.0.1, or on the
// page in one file opened from its folder, for the browser tests and the
// benchmark.
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

// init: scripts ([function, argument]) run in the page before its own, as
// watchReads and withoutMethods below.
export async function openPage({ viewport = { width: 1000, height: 900 }, file, init = [] } = {}) {
  const server = file ? null : await serve(0);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'upgrade-web-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    acceptDownloads: true,
    viewport,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  for (const [script, argument] of init) await context.addInitScript(script, argument);
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
  await page.goto(file ? pathToFileURL(file).href : `http://127.0.0.1:${server.address().port}/`);
  return {
    page,
    errors,
    async close() {
      await context.close();
      server?.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Drops files and folders of this machine on the page's drop area as a user
// would: through Chromium's own drag and drop, so a folder arrives as a real
// directory entry.
export async function dropPaths(page, paths) {
  const box = await page.locator('#drop').boundingBox();
  const cdp = await page.context().newCDPSession(page);
  const data = { items: [], files: paths.map((p) => path.resolve(p)), dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await cdp.send('Input.dispatchDragEvent', { type, x: box.x + box.width / 2, y: box.y + box.height / 2, data });
  }
  await cdp.detach();
}

// Waits until the page has taken what was chosen or dropped.
export async function taken(page) {
  await page.waitForFunction(() => !['loading', 'reading', undefined].includes(document.getElementById('found').dataset.layout));
}

// Converts with the keyboard; returns once the result, the zip included, is
// shown, with the time from the click to the result as the page measures it.
export async function convertChosen(page) {
  await page.waitForFunction(() => !document.getElementById('convert').disabled);
  await page.focus('#convert');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#result[data-ready=true]');
  return Number(await page.getAttribute('#result', 'data-elapsed-ms'));
}

// Chooses the files through the page's file input and converts.
// With oneAtATime, each file is chosen by itself, as on a phone; with drop,
// the files are dropped on the page instead (as the page's script gets them).
export async function convert(page, files, { oneAtATime, drop } = {}) {
  if (drop) {
    const dropped = files.map((f) => ({ name: path.basename(f), bytes: [...fs.readFileSync(f)] }));
    await page.evaluate((list) => {
      const transfer = new DataTransfer();
      for (const f of list) transfer.items.add(new File([new Uint8Array(f.bytes)], f.name));
      document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, dropped);
  } else {
    for (const choice of oneAtATime ? files.map((f) => [f]) : [files]) await page.setInputFiles('#pick-files', choice);
  }
  return convertChosen(page);
}

// Run in the page before its scripts: notes every read of a File's bytes in
// window.fileReads ({ name, size }), whichever way the page reads it, and
// lets a test hold the reads (window.holdReads()) until it releases them
// (window.releaseReads()).
export function watchReads() {
  const reads = [];
  window.fileReads = reads;
  let held = null;
  window.holdReads = () => {
    let release;
    held = new Promise((resolve) => { release = resolve; });
    window.releaseReads = () => {
      held = null;
      release();
    };
  };
  const note = (blob) => blob instanceof File && reads.push({ name: blob.name, size: blob.size });
  for (const method of ['arrayBuffer', 'text', 'bytes']) {
    const original = Blob.prototype[method];
    if (!original) continue;
    Blob.prototype[method] = async function read(...args) {
      note(this);
      if (held) await held;
      return original.apply(this, args);
    };
  }
  for (const method of ['stream', 'slice']) {
    const original = Blob.prototype[method];
    Blob.prototype[method] = function read(...args) {
      note(this);
      return original.apply(this, args);
    };
  }
  for (const method of ['readAsArrayBuffer', 'readAsBinaryString', 'readAsDataURL', 'readAsText']) {
    const original = FileReader.prototype[method];
    FileReader.prototype[method] = function read(blob, ...args) {
      note(blob);
      return original.call(this, blob, ...args);
    };
  }
}

// Run in the page before its scripts: takes these methods from
// DataTransferItem, as in a browser that lacks them.
export function withoutMethods(names) {
  for (const name of names) delete DataTransferItem.prototype[name];
}
