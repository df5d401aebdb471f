// The programs of upgrade.wasm, for the page and for run-wasm.mjs. A run takes
// the files of a folder and gives back the folder as the program left it, the
// exit status and what the program wrote to standard output.
//
// A file is { name, bytes (Uint8Array), readOnly, directory }.

export const PROGRAMS = ['upgradeold', 'upgrade121'];

// The files a conversion reads or makes: the dialer's two files and the
// backups of both programs (an earlier run's backups stop a run, so they go
// in too). Names are found in any case, as the programs find them.
export const USED_NAMES = ['PALVORIN.INI', 'PALVORIN.DAT', 'PV_OLD.INI', 'PV_OLD.DAT', 'PV_121.INI', 'PV_121.DAT'];
export const isUsedName = (name) => USED_NAMES.includes(name.toUpperCase());

// What check_layout() finds, by its number.
const LAYOUTS = [undefined, 'old', '121', 'sectioned', 'unknown'];

// The files do not fit the module's memory (its disk of 1 MiB, 32 entries).
export class NoRoom extends Error {}

const READ_ONLY = 1;
const DIRECTORY = 2;

// The program ends through the imported leave_program, which throws this: it
// unwinds the program's frames back to the caller of the export.
class ProgramEnd {
  constructor(status) {
    this.status = status;
  }
}

export async function loadPrograms(wasmBytes) {
  const { instance } = await WebAssembly.instantiate(wasmBytes, {
    host: {
      leave_program(status) {
        throw new ProgramEnd(status);
      },
    },
  });
  return new Programs(instance.exports);
}

const encoder = new TextEncoder();
const decoder = new TextDecoder('latin1');  // the stop message is ASCII

export class Programs {
  constructor(exports) {
    this.exports = exports;
  }

  bytesAt(address, size) {
    return new Uint8Array(this.exports.memory.buffer, address, size);
  }

  setName(name) {
    const encoded = encoder.encode(name);
    const size = this.exports.name_size();
    if (encoded.length >= size) throw new Error(`name too long: ${name}`);
    const buffer = this.bytesAt(this.exports.name_buffer(), size);
    buffer.set(encoded);
    buffer[encoded.length] = 0;
  }

  // Starts afresh with these files and nothing else.
  put(files) {
    const e = this.exports;
    e.reset();
    for (const file of files) {
      this.setName(file.name);
      if (file.directory) {
        if (!e.put_directory()) throw new NoRoom('too many files');
        continue;
      }
      const address = e.put_file(file.bytes.length, file.readOnly ? READ_ONLY : 0);
      if (address === 0) throw new NoRoom('too many files, or too large');
      this.bytesAt(address, file.bytes.length).set(file.bytes);
    }
  }

  // Whether the module tells the layout (modules built before it could not).
  get checksLayout() {
    return typeof this.exports.check_layout === 'function' && typeof this.exports.layout_text === 'function';
  }

  // The core's layout check on the files: { layout: 'old', '121', 'sectioned'
  // or 'unknown', text: the sentence the check gives for it }. Changes nothing.
  checkLayout(files) {
    const e = this.exports;
    this.put(files);
    const layout = LAYOUTS[e.check_layout()] ?? 'unknown';
    const address = e.layout_text();
    const bytes = new Uint8Array(e.memory.buffer, address);
    // The line as palvorin-upgrade prints it, less the program's name before it.
    const text = decoder.decode(bytes.subarray(0, bytes.indexOf(0))).replace(/^palvorin-upgrade: /, '');
    return { layout, text };
  }

  // Runs one program on the files; options.fileSizeLimit, in bytes, makes a
  // write beyond it fail as on a full disk.
  run(program, files, options = {}) {
    if (!PROGRAMS.includes(program)) throw new Error(`no such program: ${program}`);
    const e = this.exports;
    this.put(files);
    if (options.fileSizeLimit !== undefined) e.limit_file_size(options.fileSizeLimit);
    let status;
    try {
      e[program]();
      throw new Error(`${program} returned instead of ending`);
    } catch (end) {
      if (!(end instanceof ProgramEnd)) throw end;
      status = end.status;
    }
    const outputBytes = this.bytesAt(e.output(), e.output_size()).slice();
    return { status, output: decoder.decode(outputBytes), outputBytes, files: this.files() };
  }

  // The folder as the program left it, in the order the entries were made.
  files() {
    const e = this.exports;
    const files = [];
    for (let i = 0; i < e.entry_count(); ++i) {
      const nameBytes = this.bytesAt(e.entry_name(i), e.name_size());
      const name = new TextDecoder().decode(nameBytes.subarray(0, nameBytes.indexOf(0)));
      const flags = e.entry_flags(i);
      files.push({
        name,
        bytes: this.bytesAt(e.entry_bytes(i), e.entry_size(i)).slice(),
        readOnly: (flags & READ_ONLY) !== 0,
        directory: (flags & DIRECTORY) !== 0,
      });
    }
    return files;
  }
}
