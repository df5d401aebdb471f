// The page: the chosen files go through upgrade.wasm in this browser, and the
// folder as the programs leave it is shown and offered for download.
import { loadPrograms } from './upgrade.mjs';
import { downloadZip } from './lib/client-zip.js';
// What each code means and what to do, written from docs/codes.txt.
import { CODES } from './codes.js';

const SETTINGS = 'PALVORIN.INI';
const PHONE_BOOK = 'PALVORIN.DAT';


const $ = (id) => document.getElementById(id);
// The page in one file (web/single-page.mjs) carries the module inline.
const wasmBytes = typeof PALVORIN_WASM_BASE64 === 'string'
  ? Promise.resolve(Uint8Array.from(atob(PALVORIN_WASM_BASE64), (c) => c.charCodeAt(0)))
  : fetch('upgrade.wasm').then((r) => r.arrayBuffer());
const programsReady = wasmBytes.then(loadPrograms);
let chosen = [];
let zipUrl = null;
const fileUrls = [];

const sameName = (a, b) => a.toUpperCase() === b.toUpperCase();
const find = (files, name) => files.find((f) => f.name === name) ?? files.find((f) => sameName(f.name, name));

// The layout the files are in: a 121 phone book is binary (slots with zero
// bytes), an old one is text; a sectioned settings file starts a section.
function detectLayout(files) {
  const settings = find(files, SETTINGS);
  if (settings && settings.bytes[0] === 0x5b) return 'sectioned';
  const book = find(files, PHONE_BOOK);
  if (!book) return null;
  return book.bytes.includes(0) ? '121' : 'old';
}

async function take(fileList) {
  // Files of a chosen folder come with their path; those in subfolders are not the dialer's.
  const files = [...fileList].filter((f) => (f.webkitRelativePath || f.name).split('/').length <= 2);
  const added = await Promise.all(
    files.map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()), readOnly: false, directory: false })),
  );
  // Files may be chosen one at a time (as on a phone): a new one replaces one of the same name.
  chosen = [...chosen.filter((f) => !added.some((a) => sameName(a.name, f.name))), ...added];
  showChosen();
}

function showChosen() {
  $('chosen').replaceChildren(...chosen.map((f) => Object.assign(document.createElement('li'), { textContent: `${f.name} (${f.bytes.length} bytes)` })));
  const layout = detectLayout(chosen);
  const words = {
    old: 'These files are in the old layout: upgradeold, then upgrade121 will convert them.',
    121: 'These files are in the 121 layout: upgrade121 will convert them.',
    sectioned: 'PALVORIN.INI is already in the sectioned layout: there is nothing to convert.',
  };
  $('found').textContent = words[layout] ?? `No ${PHONE_BOOK} among the files: the layout cannot be told. Choose one below.`;
  for (const radio of document.querySelectorAll('input[name=layout]')) radio.checked = radio.value === (layout === 'old' ? 'old' : '121');
  $('convert').disabled = chosen.length === 0;
  $('clear').hidden = chosen.length === 0;
}

function describeStop(program, status, output) {
  const [, , meaning, todo] = CODES.find(([low, high]) => status >= low && status <= high) ?? [0, 0, 'An unknown code.', 'Report it with the whole message.'];
  const outcome = document.createElement('div');
  outcome.className = 'stop';
  const lines = [
    [ 'strong', `${program} stopped with code ${status}.` ],
    [ 'code', output.trim() ],
    [ 'span', meaning ],
    [ 'span', `What to do: ${todo}` ],
    [ 'span', 'The folder below is what the program left: every original byte is there, under its own name or its backup name.' ],
  ];
  for (const [tag, text] of lines) {
    const p = document.createElement('p');
    p.append(Object.assign(document.createElement(tag), { textContent: text }));
    outcome.append(p);
  }
  return outcome;
}

function showFiles(files) {
  for (const url of fileUrls.splice(0)) URL.revokeObjectURL(url);
  const rows = files.map((f) => {
    const row = document.createElement('tr');
    const name = Object.assign(document.createElement('td'), { textContent: f.directory ? `${f.name}/` : f.name });
    const size = Object.assign(document.createElement('td'), { textContent: f.directory ? '—' : String(f.bytes.length) });
    const link = document.createElement('td');
    if (!f.directory) {
      const url = URL.createObjectURL(new Blob([f.bytes], { type: 'application/octet-stream' }));
      fileUrls.push(url);
      link.append(Object.assign(document.createElement('a'), { href: url, download: f.name, textContent: `Download ${f.name}` }));
    }
    row.append(name, size, link);
    return row;
  });
  $('files').replaceChildren(...rows);
  const settings = files.find((f) => f.name === SETTINGS && !f.directory);
  $('settings').textContent = settings ? new TextDecoder('latin1').decode(settings.bytes) : `(no ${SETTINGS})`;
}

async function makeZip(files) {
  if (zipUrl) URL.revokeObjectURL(zipUrl);
  const blob = await downloadZip(files.filter((f) => !f.directory).map((f) => ({ name: f.name, input: f.bytes, lastModified: new Date() }))).blob();
  zipUrl = URL.createObjectURL(blob);
  $('zip').href = zipUrl;
}

async function convert() {
  const started = performance.now();
  const programs = await programsReady;
  const layout = document.querySelector('input[name=layout]:checked')?.value ?? '121';
  const chain = layout === 'old' ? ['upgradeold', 'upgrade121'] : ['upgrade121'];
  let files = chosen;
  let outcome = null;
  for (const program of chain) {
    const result = programs.run(program, files);
    files = result.files;
    if (result.status !== 0) {
      outcome = describeStop(program, result.status, result.output);
      break;
    }
  }
  if (!outcome) {
    outcome = document.createElement('p');
    outcome.className = 'success';
    outcome.textContent = `Converted by ${chain.join(', then ')}: PALVORIN.INI is now in the sectioned layout; the files read are kept as backups.`;
  }
  $('outcome').replaceChildren(outcome);
  $('settings-heading').firstChild.textContent = outcome.className === 'success' ? 'The new ' : 'As the stop left it: ';
  showFiles(files);
  $('result').hidden = false;
  $('result').dataset.elapsedMs = (performance.now() - started).toFixed(2);
  $('result-heading').focus();
  await makeZip(files);
  $('result').dataset.ready = 'true';
}

$('pick-files').addEventListener('change', (e) => take(e.target.files));
$('pick-folder').addEventListener('change', (e) => take(e.target.files));
$('clear').addEventListener('click', () => {
  chosen = [];
  showChosen();
  $('found').textContent = 'No files chosen yet.';
});
$('convert').addEventListener('click', () => {
  $('result').dataset.ready = 'false';
  convert().catch((error) => {
    $('outcome').replaceChildren(Object.assign(document.createElement('p'), { className: 'stop', textContent: `The conversion failed: ${error.message}` }));
    $('result').hidden = false;
  });
});

// A dropped folder gives its files one level down.
const drop = $('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', async (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  const entries = [...e.dataTransfer.items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
  const folder = entries.length === 1 && entries[0].isDirectory ? entries[0] : null;
  if (!folder) return take(e.dataTransfer.files);
  const children = await new Promise((resolve, reject) => folder.createReader().readEntries(resolve, reject));
  const files = await Promise.all(children.filter((c) => c.isFile).map((c) => new Promise((resolve, reject) => c.file(resolve, reject))));
  return take(files);
});
