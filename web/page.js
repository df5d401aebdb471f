// The page: the dialer's files, taken from what the user chooses or drops, go
// through upgrade.wasm in this browser; a success offers the converted folder
// and says what to do with it, a stop says why. The user's own files are never
// changed: palvorin-upgrade runs on copies in memory.
import { isUsedName, loadPrograms, NoRoom } from './upgrade.mjs';
import { downloadZip } from './lib/client-zip.js';
// What each code means and what to do, written from docs/codes.txt.
import { CODES } from './codes.js';

// index.html tells the user when this script never ran (as from file://).
document.documentElement.dataset.started = 'true';

const SETTINGS = 'PALVORIN.INI';
const PHONE_BOOK = 'PALVORIN.DAT';
// The layouts Convert takes (palvorin-upgrade converts them).
const CONVERTIBLE = ['old', '121', 'stopped'];

const $ = (id) => document.getElementById(id);
const element = (tag, properties = {}, ...children) => {
  const made = Object.assign(document.createElement(tag), properties);
  made.append(...children);
  return made;
};
const sameName = (a, b) => a.toUpperCase() === b.toUpperCase();
const listed = (names) => names.join(', ');

// The page in one file (web/single-page.mjs) carries the module inline.
const wasmBytes = typeof PALVORIN_WASM_BASE64 === 'string'
  ? Promise.resolve(Uint8Array.from(atob(PALVORIN_WASM_BASE64), (c) => c.charCodeAt(0)))
  : fetch('upgrade.wasm').then((r) => {
    if (!r.ok) throw new Error(`upgrade.wasm: ${r.status} ${r.statusText}`);
    return r.arrayBuffer();
  });
let programs = null;

// The files taken (each { name, bytes, readOnly, directory }), what was left
// out of the last choice or drop, and the layout found. Every change of the
// files takes `generation` one further, and a result or a reading of files
// begun under an earlier generation is dropped: a result shown always
// belongs to the files shown.
let chosen = [];
let leftOut = { ignored: [], notTaken: [] };
let finding = null;
let generation = 0;
const resultUrls = [];

// ---- Taking files

// A new choice or drop begins: the result of the files before is gone at once.
function startReading() {
  clearResult();
  $('found').textContent = 'Reading the files…';
  $('found').dataset.layout = 'reading';
  $('convert').disabled = true;
  $('clear').hidden = false;  // a slow read can be given up
  return ++generation;
}

// Each item: { name, directory } and, for a file, getFile() giving its File;
// only the files the conversion uses are ever read.
async function take(mine, items, { replace, notTaken = [] }) {
  const used = items.filter((item) => isUsedName(item.name));
  const added = await Promise.all(used.map(async (item) => ({
    name: item.name,
    bytes: item.directory ? new Uint8Array(0) : new Uint8Array(await (await item.getFile()).arrayBuffer()),
    readOnly: false,
    directory: item.directory,
  })));
  if (mine !== generation) return;
  // Files may be chosen one at a time (as on a phone): a new one replaces one of the same name.
  chosen = replace ? added : [...chosen.filter((f) => !added.some((a) => sameName(a.name, f.name))), ...added];
  leftOut = { ignored: items.filter((item) => !isUsedName(item.name)).map((item) => item.name + (item.directory ? '/' : '')), notTaken };
  showChosen();
}

// The files of a chosen folder come with their path below the folder; a file
// in a subfolder stands for that subfolder, which the programs would meet as a
// folder of that name.
function itemsOfChoice(fileList) {
  const items = [];
  const folders = new Set();
  for (const file of fileList) {
    const parts = (file.webkitRelativePath || file.name).split('/');
    if (parts.length <= 2) items.push({ name: file.name, directory: false, getFile: async () => file });
    else if (!folders.has(parts[1])) {
      folders.add(parts[1]);
      items.push({ name: parts[1], directory: true });
    }
  }
  return items;
}

// A dropped item, read the first way this browser allows: its file system
// handle, which Chromium gives also to a page opened from file://; else its
// entry (the entries API, which Chromium refuses to such a page); else the
// File the drop carries. Each way must be asked for while the drop event is
// handled. Gives { name, directory, getFile(), children() }, or null for an
// item that cannot be read at all.
function droppedItem(item) {
  const handle = item.getAsFileSystemHandle?.().catch(() => null) ?? Promise.resolve(null);
  const entry = item.webkitGetAsEntry?.() ?? null;
  const file = item.getAsFile();
  return handle.then((found) => {
    if (found) return itemOfHandle(found);
    if (entry) return itemOfEntry(entry, file);
    return file && { name: file.name, directory: false, getFile: async () => file };
  });
}

function itemOfHandle(handle) {
  return {
    name: handle.name,
    directory: handle.kind === 'directory',
    getFile: () => handle.getFile(),
    children: async () => {
      const items = [];
      for await (const child of handle.values()) items.push(itemOfHandle(child));
      return items;
    },
  };
}

// A dropped file whose entry cannot be read is read from its File instead.
function itemOfEntry(entry, file = null) {
  return {
    name: entry.name,
    directory: entry.isDirectory,
    getFile: () => new Promise((resolve, reject) => entry.file(resolve, reject)).catch((error) => {
      if (file) return file;
      throw error;
    }),
    children: async () => (await entriesOf(entry)).map((child) => itemOfEntry(child)),
  };
}

async function entriesOf(folder) {
  const reader = folder.createReader();
  const entries = [];
  // Each call gives the next batch (Chromium: 100 at most); an empty one ends.
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return entries;
    entries.push(...batch);
  }
}

// One folder dropped alone is the dialer's folder; dropped files are added to
// those chosen. Folders dropped with anything else are not read, and the page
// says so.
async function takeDrop(mine, dropped) {
  const items = await Promise.all(dropped);
  if (items.includes(null)) throw new Error('a dropped item cannot be read');
  const folders = items.filter((item) => item.directory);
  if (folders.length === 1 && items.length === 1) return take(mine, await folders[0].children(), { replace: true });
  const notTaken = folders.map((folder) => `the folder ${folder.name}`);
  return take(mine, items.filter((item) => !item.directory), { replace: false, notTaken });
}

// ---- The files chosen and their layout

function showChosen() {
  $('chosen').replaceChildren(...chosen.map((f) => element('li', { textContent: f.directory ? `${f.name}/ (a folder)` : `${f.name} (${f.bytes.length} bytes)` })));
  const notes = [];
  const { ignored, notTaken } = leftOut;
  if (ignored.length > 0) {
    const shown = ignored.slice(0, 3).join(', ') + (ignored.length > 3 ? ` and ${ignored.length - 3} more` : '');
    notes.push(`Left out, as the conversion does not use ${ignored.length === 1 ? 'it' : 'them'}: ${shown}.`);
  }
  if (notTaken.length > 0) {
    notes.push(`Not read: ${listed(notTaken)}. Drop a folder by itself (or only files), or use “Choose a folder…”.`);
  }
  $('left-out').textContent = notes.join(' ');
  $('left-out').hidden = notes.length === 0;
  $('clear').hidden = chosen.length === 0 && notes.length === 0;

  finding = findLayout(chosen, notes.length > 0);
  $('found').textContent = finding.text;
  $('found').dataset.layout = finding.layout;
  const convertible = CONVERTIBLE.includes(finding.layout);
  $('plan').hidden = !convertible;
  $('convert').disabled = !convertible;
}

// What check_layout() finds, by its number.
const LAYOUTS = [undefined, 'old', '121', 'sectioned', 'unknown'];

// { layout: 'old', '121', 'sectioned', 'unknown' or a state of the page, text }:
// the core's layout check and the line palvorin-upgrade --check prints for it.
function findLayout(files, somethingLeftOut) {
  if (!programs) return { layout: 'loading', text: 'Loading the programs…' };
  if (files.length === 0) {
    return somethingLeftOut
      ? { layout: 'none', text: `Neither ${SETTINGS} nor ${PHONE_BOOK} is among these files: choose the dialer's folder, or its two files.` }
      : { layout: 'none', text: 'No files chosen yet.' };
  }
  try {
    const { layout, checkStatus, checkText } = programs.layoutOf(files);
    // The files a stopped conversion left, which palvorin-upgrade puts back
    // and converts again.
    const found = LAYOUTS[layout] ?? 'unknown';
    return { layout: found === 'unknown' && checkStatus === 0 ? 'stopped' : found, text: checkText };
  } catch (error) {
    if (!(error instanceof NoRoom)) throw error;
    return { layout: 'too-large', text: 'These files are too large for this page (1 MiB together at most): run the programs on the computer instead.' };
  }
}

// ---- The result

function clearResult() {
  for (const url of resultUrls.splice(0)) URL.revokeObjectURL(url);
  $('result').hidden = true;
  $('result').dataset.ready = 'false';
  $('outcome').replaceChildren();
  $('result-body').replaceChildren();
}

function downloadUrl(bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  resultUrls.push(url);
  return url;
}

function fileTable(files, withDownloads) {
  const head = element('tr', {}, ...['File', 'Bytes', ...(withDownloads ? ['Download'] : [])].map((text) => element('th', { scope: 'col', textContent: text })));
  const rows = files.map((f) => {
    const row = element('tr', {}, element('td', { textContent: f.directory ? `${f.name}/` : f.name }), element('td', { textContent: f.directory ? '—' : String(f.bytes.length) }));
    if (withDownloads) {
      const cell = element('td');
      if (!f.directory) {
        cell.append(element('a', { href: downloadUrl(f.bytes, 'application/octet-stream'), download: f.name },
          'Download', element('span', { className: 'visually-hidden', textContent: ` ${f.name}` })));
      }
      row.append(cell);
    }
    return row;
  });
  return element('div', { className: 'table-wrap' }, element('table', {}, element('thead', {}, head), element('tbody', { id: 'files' }, ...rows)));
}

// How the preview shows bytes 128 to 255 (below 128 the three agree with
// ASCII): the DOS code pages the DOS dialer keeps its names in, or Windows'.
// Only the preview changes; the files keep their bytes.
const CHARACTER_SETS = {
  cp850: { label: 'DOS, code page 850 (Europe)', high: 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00ad±‗¾¶§÷¸°¨·¹³²■\u00a0' },
  cp437: { label: 'DOS, code page 437 (US)', high: 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0' },
  cp1252: { label: 'Windows, code page 1252', high: new TextDecoder('windows-1252').decode(Uint8Array.from({ length: 128 }, (_, i) => 128 + i)) },
};
// The old and the 121 layout are the DOS dialer's, and so are the files a
// stopped conversion of them left.
const CHARACTERS_OF_LAYOUT = { old: 'cp850', 121: 'cp850', stopped: 'cp850' };
// The user's choice, once made, holds for later results.
let chosenCharacters = null;

const inCharacters = (bytes, set) => Array.from(bytes, (byte) => (byte < 128 ? String.fromCharCode(byte) : CHARACTER_SETS[set].high[byte - 128])).join('');

// The new PALVORIN.INI as text, in the characters the user picks.
function preview(bytes, layout) {
  const select = element('select', { id: 'characters' },
    ...Object.entries(CHARACTER_SETS).map(([value, { label }]) => element('option', { value, textContent: label })));
  select.value = chosenCharacters ?? CHARACTERS_OF_LAYOUT[layout] ?? 'cp1252';
  const text = element('pre', { id: 'settings', tabIndex: 0, textContent: inCharacters(bytes, select.value) });
  text.setAttribute('aria-label', `The new ${SETTINGS}`);
  select.addEventListener('change', () => {
    chosenCharacters = select.value;
    text.textContent = inCharacters(bytes, select.value);
  });
  return element('div', { id: 'preview' },
    element('p', { className: 'characters' }, element('label', { htmlFor: 'characters', textContent: 'Show its characters as ' }), select),
    element('p', { className: 'small', textContent: 'Pick the characters the dialer wrote the names in, and ä, ö or é show right; the files you download keep their bytes whichever you pick.' }),
    text);
}

const NOT_CHANGED = 'The files on your disk were not changed: palvorin-upgrade ran on copies of them, here in this browser.';

const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);
const inCapitals = (name) => name === name.toUpperCase();

// File names as code, joined as in a sentence: "a", "a and b", "a, b and c".
function namesIn(names) {
  return names.flatMap((name, i) => [i === 0 ? '' : i === names.length - 1 ? ' and ' : ', ', element('code', { textContent: name })]);
}

// What the user does with the converted folder, every file named as it
// stands in the dialer's folder. The files the conversion replaced are
// removed before any new one is put in: where the file system takes a name in
// any case (Windows, macOS), a new PALVORIN.INI lands on palvorin.ini, and
// removing palvorin.ini after it would delete the converted settings.
function nextSteps(before, after) {
  const afterByName = new Map(after.map((f) => [f.name, f]));
  const originals = before.filter((f) => !f.directory);
  const unchanged = originals.filter((f) => afterByName.has(f.name) && sameBytes(afterByName.get(f.name).bytes, f.bytes));
  const replaced = originals.filter((f) => !unchanged.includes(f));
  const made = after.filter((f) => !f.directory && !unchanged.some((u) => u.name === f.name));
  // Each replaced file's bytes live on in a backup the run made.
  const backups = [...made];
  const backupOf = (f) => {
    const i = backups.findIndex((b) => sameBytes(b.bytes, f.bytes));
    return i < 0 ? null : backups.splice(i, 1)[0];
  };
  // A step the user takes on the files: data-step says which.
  const step = (kind, ...children) => {
    const item = element('li', {}, ...children);
    item.dataset.step = kind;
    return item;
  };
  const steps = [
    element('li', { textContent: 'Close the dialer.' }),
    element('li', { textContent: 'Keep a copy of the dialer\'s folder as it is now.' }),
  ];
  if (replaced.length) {
    steps.push(step('remove',
      'First, before you put in any new file, remove from the dialer\'s folder the files the conversion replaced:',
      element('ul', {}, ...replaced.map((f) => {
        const backup = backupOf(f);
        return element('li', {}, element('code', { textContent: f.name }), ...(backup ? [' (kept in the backup ', element('code', { textContent: backup.name }), ')'] : []));
      }))));
  }
  steps.push(step('put',
    `${replaced.length ? 'Then put' : 'Put'} the new files into the dialer's folder: unpack the zip there, or save each file below into it.`,
    ...(unchanged.length
      ? [' The folder holds ', ...namesIn(unchanged.map((f) => f.name)), ' already, as the zip has them: replace or keep, it makes no difference.']
      : [])));
  const notInCapitals = replaced.filter((f) => !inCapitals(f.name));
  // A new file that the old one's name would find on Windows: PALVORIN.INI for palvorin.ini.
  const pairs = notInCapitals.flatMap((f) => made.filter((m) => sameName(m.name, f.name)).map((m) => [f.name, m.name]));
  const note = notInCapitals.length === 0 ? [] : [element('p', { id: 'case-note' },
    ...namesIn(notInCapitals.map((f) => f.name)), ` ${notInCapitals.length > 1 ? 'are' : 'is'} not named in capitals, while the new files are. Windows and macOS take a name in small letters and in capitals for one file`,
    ...(pairs.length ? [' (', element('code', { textContent: pairs[0][0] }), ' and ', element('code', { textContent: pairs[0][1] }), ')'] : []),
    ': a new file put in beside its namesake would replace it, and removing the old one afterwards would delete the new one. That is why the old files go first. Where names in other case are other files (Linux), removing them first keeps the folder from holding both.')];
  return element('div', {}, element('ol', { id: 'next-steps' }, ...steps), ...note);
}

// What palvorin-upgrade printed, as it printed it.
const programOutput = (output) => element('pre', { id: 'output', className: 'output', textContent: output.replace(/\r\n/g, '\n').trimEnd() });

function showSuccess(run, before, layout) {
  $('outcome').replaceChildren(element('div', { className: 'success' },
    element('p', {}, element('strong', { textContent: 'Converted.' }), ' The converted folder is below, to download. palvorin-upgrade said:'),
    programOutput(run.output),
    element('p', { textContent: NOT_CHANGED })));
  const settings = run.files.find((f) => f.name === SETTINGS && !f.directory);
  $('result-body').replaceChildren(
    element('p', { id: 'zip-place', textContent: 'Making the zip…' }),
    element('h3', { textContent: 'Next: put the converted files in place' }),
    nextSteps(before, run.files),
    element('h3', { textContent: 'The converted folder' }),
    fileTable(run.files, true),
    element('h3', {}, 'The new ', element('code', { textContent: SETTINGS })),
    preview(settings?.bytes ?? new Uint8Array(0), layout),
  );
}

function showStop(run) {
  const [, , meaning, todo] = CODES.find(([low, high]) => run.status >= low && run.status <= high) ?? [0, 0, 'An unknown code.', 'Report it with the whole message.'];
  $('outcome').replaceChildren(element('div', { className: 'stop' },
    element('p', {}, element('strong', { textContent: `The conversion stopped with code ${run.status}.` }), ' palvorin-upgrade said:'),
    programOutput(run.output),
    element('p', { textContent: meaning }),
    element('p', { textContent: `What to do: ${todo}` }),
    element('p', { textContent: `${NOT_CHANGED} Nothing is offered to download: a stopped run leaves its files half done.` })));
  $('result-body').replaceChildren(element('details', { id: 'stopped' },
    element('summary', { textContent: 'What the stopped run left (incomplete: not for the dialer\'s folder)' }),
    fileTable(run.files, false)));
}

function showFailure(error) {
  $('outcome').replaceChildren(element('div', { className: 'stop' },
    element('p', {}, element('strong', { textContent: `The conversion failed: ${error.message}` })),
    element('p', { textContent: NOT_CHANGED })));
}

async function convert() {
  const mine = generation;
  const started = performance.now();
  const before = chosen;
  // palvorin-upgrade's own run: the layout told again, the conversions it
  // needs, and its words.
  const run = programs.run('palvorin-upgrade', before);
  const stopped = run.status !== 0;
  if (stopped) showStop(run);
  else showSuccess(run, before, finding.layout);
  $('result').hidden = false;
  $('result').dataset.elapsedMs = (performance.now() - started).toFixed(2);
  $('result-heading').focus();
  if (!stopped) {
    const blob = await downloadZip(run.files.filter((f) => !f.directory).map((f) => ({ name: f.name, input: f.bytes, lastModified: new Date() }))).blob();
    if (mine !== generation) return;
    $('zip-place').replaceChildren(element('a', { id: 'zip', className: 'button', href: downloadUrl(blob, 'application/zip'), download: 'palvorin.zip', textContent: 'Download the whole folder (zip)' }));
  }
  $('result').dataset.ready = 'true';
}

// ---- Events

// What the page says when files cannot be read; the browser's own words
// would not help.
const CHOICE_UNREADABLE = 'The chosen files could not be read: choose them again.';
const DROP_UNREADABLE = 'This browser could not read what was dropped here: use “Choose a folder…” or “Choose files…” instead.';

for (const id of ['pick-files', 'pick-folder']) {
  $(id).addEventListener('change', (e) => {
    const mine = startReading();
    const items = itemsOfChoice(e.target.files);
    e.target.value = '';  // the same choice again is a new choice
    take(mine, items, { replace: id === 'pick-folder' }).catch(() => showReadError(mine, CHOICE_UNREADABLE));
  });
}

function showReadError(mine, text) {
  if (mine !== generation) return;
  $('found').textContent = text;
  $('found').dataset.layout = 'unreadable';
  $('convert').disabled = true;
}

$('clear').addEventListener('click', () => {
  ++generation;
  chosen = [];
  leftOut = { ignored: [], notTaken: [] };
  clearResult();
  showChosen();
});

$('convert').addEventListener('click', () => {
  clearResult();
  const mine = generation;
  convert().catch((error) => {
    if (mine !== generation) return;
    clearResult();
    showFailure(error instanceof NoRoom ? new Error('the files are too large for this page') : error);
    $('result').hidden = false;
    $('result').dataset.ready = 'true';
    $('result-heading').focus();
  });
});

const drop = $('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  const dropped = [...e.dataTransfer.items].filter((item) => item.kind === 'file').map(droppedItem);
  const mine = startReading();
  takeDrop(mine, dropped).catch(() => showReadError(mine, DROP_UNREADABLE));
});

wasmBytes.then(loadPrograms).then((loaded) => {
  programs = loaded;
  showChosen();
}, (error) => {
  $('found').textContent = `The programs could not be loaded (${error.message}): reload the page.`;
});
showChosen();
