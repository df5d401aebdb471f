#pragma once
// The host interface: every request the programs make of the host passes
// through the one table that `host` points at. Each host (Linux, Windows, DOS)
// fills the table in its own file; a test may point `host` at a table of its
// own, to fail any call with a chosen code or to keep files in memory.

#include <stdint.h>

#include "codes.h"

using HostHandle = intptr_t;

struct Host {
  // Files, by plain names in the current directory. Each returns kSuccess or
  // the failure's code.
  Code (*open_for_reading)(const char* name, HostHandle* handle);
  Code (*open_for_update)(const char* name, HostHandle* handle);  // read and write access
  Code (*create)(const char* name, HostHandle* handle);  // creates or empties; read and write access
  Code (*read)(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved);
  Code (*write)(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved);
  Code (*seek)(HostHandle handle, uint32_t offset);  // from the start of the file
  Code (*close)(HostHandle handle);
  Code (*rename)(const char* old_name, const char* new_name);  // never replaces a file

  // The process and the console.
  void (*start)();  // from here on Ctrl-Break is only noted
  void (*write_output)(const char* bytes, unsigned count);  // standard output, unbuffered
  bool (*break_noted)();
  void (*show_break_end)();  // discards pending keystrokes, shows "^C" and a line end
  void (*exit)(int status);  // does not return; leaves the program's files as they are
};

extern const Host* host;
