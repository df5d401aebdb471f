#pragma once
// Byte files: one host request for every byte read or written, at the current
// position; nothing is buffered, so every byte written has reached the host
// when the operation returns.

#include <stdint.h>

#include "codes.h"
#include "host.h"

struct ByteFile {
  Code open(const char* name);  // read and write access
  Code open_for_reading(const char* name);  // read access only, for a file that is only read
  Code create(const char* name);
  // Any offset, also one beyond the end: reading there fails with 100, and
  // writing there makes the file longer.
  Code position(uint32_t offset);
  Code read_byte(unsigned char& byte);
  Code write_byte(unsigned char byte);
  Code close();

  // A file object starts closed: all zero.
  bool is_open;
  HostHandle handle;

 private:
  Code open_with(Code (*open_on_host)(const char*, HostHandle*), const char* name);
};
