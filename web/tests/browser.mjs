// Headless Chromium (Debian's) on the page served from 127.0.0.1, or on the
// page in one file opened from its folder, for the browser tests and the
// benchmark.
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export async function openPage({ viewport = { width: 1000, height: 900 }, file } = {}) {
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

// Chooses the files through the page's file input and converts with the
// keyboard; returns once the result, the zip included, is shown.
// With oneAtATime, each file is chosen by itself, as on a phone; with drop,
// the files are dropped on the page instead.
export async function convert(page, files, { layout, oneAtATime, drop } = {}) {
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
  await page.waitForFunction(() => !document.getElementById('convert').disabled);
  if (layout) await page.check(`input[name=layout][value="${layout}"]`);
  await page.focus('#convert');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#result[data-ready=true]');
  return Number(await page.getAttribute('#result', 'data-elapsed-ms'));
}
