#pragma once
// The host interface: every request the programs make of the host passes
// through the one table that `host` points at. Each host (hosts/linux,
// hosts/windows, hosts/dos, hosts/memory) fills the table in its own file; a
// test may point `host` at a table of its own, to fail any call with a chosen
// code or to keep files in memory. tests/hosts/host_contract_test.cpp holds
// every host's table to what is written here.
//
// What every file call shares:
// - Names are plain names in the current directory, at most 255 bytes. A name
//   is found as under DOS: an exact match wins, else a name that differs only
//   in case (the first in byte order, where the directory holds several).
//   A file made by create or rename gets the name as given.
// - A call returns kSuccess or the failure's code, and a call that fails
//   changes nothing (no file made, emptied or renamed, no handle given), but
//   for a write on a full disk, which may have moved what fit.
// - The codes (codes.h) are DOS's error numbers below 100: 2 no file of that
//   name; 3 the name cannot be resolved (too long, a missing folder); 4 too
//   many open files; 5 refused (a directory, a read-only file, the name exists,
//   no permission, or any refusal without a better number); 17 not the same
//   device; and others below 100 that a system gives as they are (a handle
//   that is none, a file in use by another program). Then 101, a full disk on
//   a write, and 150 + the DOS critical-error number for a device error (150
//   write-protected, 152 not ready, 162 general failure). Nothing else: a
//   system's own numbers are mapped to the nearest of these.
// - A handle is the host's alone: the core keeps it, passes it back, and
//   never looks inside. After close it is no handle any more.
// - When the program ends (host->exit, or a stop by Ctrl-C), the system
//   closes every file the program left open, and every byte that write
//   reported moved is in its file: a host keeps no buffer of its own. A
//   program that runs next (in the same process on the memory host) finds the
//   files closed and the handles unknown; nothing of one run is left for the
//   next.

#include <stdint.h>

#include "codes.h"

using HostHandle = intptr_t;

struct Host {
  // Opens an existing file for reading only, at offset 0. Must refuse a
  // directory (5); a read-only file opens. Codes: 2, 3, 4, 5, a device error.
  Code (*open_for_reading)(const char* name, HostHandle* handle);
  // Opens an existing file for reading and writing, at offset 0. Must refuse a
  // directory and a read-only file (5). Codes: as open_for_reading.
  Code (*open_for_update)(const char* name, HostHandle* handle);
  // Makes a new empty file, or empties the existing file of exactly that name,
  // and opens it for reading and writing. Where only a name that differs in
  // case exists, a host may empty that file (Windows, DOS: one name) or make
  // a new one beside it (Linux, memory). Must refuse a directory and a
  // read-only file (5) before emptying anything; 3 for a name that cannot be
  // made, 5 for a directory that takes no new file. Codes: 3, 4, 5, a device error.
  Code (*create)(const char* name, HostHandle* handle);
  // Reads up to count bytes at the file's offset and moves the offset on by
  // *moved. May move fewer than asked (a short read) anywhere: the caller asks
  // again. *moved == 0 with kSuccess is the end of the file, and only that.
  // Codes: 5, a device error; *moved is 0 on a failure.
  Code (*read)(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved);
  // Writes count bytes at the file's offset, making the file longer where it
  // goes past the end. Moves all of them, or fewer only when no more fit: a
  // short count with kSuccess, or 101 after moving what fits, is a full disk
  // (the caller stops with 101 either way). A host writes on after a partial
  // write of its system (a signal, a pipe), so a short count means the disk
  // alone. Codes: 5, 101, a device error.
  Code (*write)(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved);
  // Sets the offset, from the start of the file; an offset beyond the end is
  // allowed (a read there moves nothing, a write there fills the gap with
  // zero bytes). Codes: 5, a device error.
  Code (*seek)(HostHandle handle, uint32_t offset);
  // Closes the file; the handle is gone even when the close reports a failure
  // (a device error, or 101 where the system writes late and finds the disk full).
  Code (*close)(HostHandle handle);
  // Gives a file (or directory) a new name and never replaces one: 5 when any
  // file or directory has the new name in any case where the directory can be
  // listed, 2 when the old name finds nothing. A read-only file may be renamed;
  // a file that is open stays open. Codes: 2, 3, 5, 17, a device error.
  Code (*rename)(const char* old_name, const char* new_name);
  // Removes the file of exactly the name given (no other case), which the
  // caller has closed. Must refuse a directory and a read-only file (5).
  // Codes: 2, 3, 5, a device error, or the system's number for a file that
  // another program holds open (Windows: 32).
  Code (*remove)(const char* name);

  // The process and the console.
  void (*start)();  // from here on Ctrl-Break is only noted, and Ctrl-C ends the run with 255
  // Standard output, unbuffered: every byte is out when it returns. Where
  // there is no output (closed, broken, full), the bytes are dropped quietly.
  void (*write_output)(const char* bytes, unsigned count);
  bool (*break_noted)();  // whether Ctrl-Break was pressed since start
  void (*show_break_end)();  // discards pending keystrokes, shows "^C" and a line end
  // Ends the program with the status; does not return. Leaves the program's
  // files as they are (the system closes them, see above).
  void (*exit)(int status);
};

extern const Host* host;
