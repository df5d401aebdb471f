// The programs of upgrade.wasm, for the page and for run-wasm.mjs. A run takes
// the files of a folder and gives back the folder as the program left it, the
// exit status and what the program wrote to standard output.
//
// A file is { name, bytes (Uint8Array), readOnly, directory }.

export const PROGRAMS = ['upgradeold', 'upgrade121', 'palvorin-upgrade'];

// The module's export of each program.
const EXPORTS = { upgradeold: 'upgradeold', upgrade121: 'upgrade121', 'palvorin-upgrade': 'palvorin_upgrade' };

// The files a conversion reads or makes: the dialer's two files and the
// backups of both programs (an earlier run's backups stop a run, so they go
// in too). Names are found in any case, as the programs find them.
export const USED_NAMES = ['PALVORIN.INI', 'PALVORIN.DAT', 'PV_OLD.INI', 'PV_OLD.DAT', 'PV_121.INI', 'PV_121.DAT'];
export const isUsedName = (name) => USED_NAMES.includes(name.toUpperCase());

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

  // What palvorin-upgrade finds in the files, changing nothing: layout 1 old,
  // 2 121, 3 already sectioned, 4 anything else (check_layout); checkStatus
  // and checkText, what palvorin-upgrade --check ends with and prints (its
  // lines joined by line feeds, without the last line end).
  layoutOf(files) {
    const check = this.run('palvorin-upgrade', files, { arguments: ['--check'] });
    const checkText = check.output.replace(/\r\n/g, '\n').trimEnd();
    return { layout: this.exports.check_layout(), checkStatus: check.status, checkText };
  }

  // Starts afresh with these files and nothing else.
  putFiles(files) {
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

  // Runs one program on the files; options.fileSizeLimit, in bytes, makes a
  // write beyond it fail as on a full disk; options.arguments (palvorin-upgrade
  // only) are its command line's words.
  run(program, files, options = {}) {
    if (!PROGRAMS.includes(program)) throw new Error(`no such program: ${program}`);
    const e = this.exports;
    this.putFiles(files);
    if (options.fileSizeLimit !== undefined) e.limit_file_size(options.fileSizeLimit);
    for (const argument of options.arguments ?? []) {
      if (program !== 'palvorin-upgrade') throw new Error(`${program} takes no arguments`);
      this.setName(argument);
      if (!e.add_argument()) throw new Error('too many arguments');
    }
    let status;
    try {
      e[EXPORTS[program]]();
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
