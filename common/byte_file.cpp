#include "byte_file.h"

Code ByteFile::open_with(Code (*open_on_host)(const char*, HostHandle*), const char* name) {
  if (is_open) {
    Code code = close();
    if (code != kSuccess) return code;
  }
  Code code = open_on_host(name, &handle);
  is_open = code == kSuccess;
  return code;
}

Code ByteFile::open(const char* name) { return open_with(host->open_for_update, name); }

Code ByteFile::open_for_reading(const char* name) { return open_with(host->open_for_reading, name); }

Code ByteFile::create(const char* name) { return open_with(host->create, name); }

Code ByteFile::position(uint32_t offset) {
  if (!is_open) return kFileNotOpen;
  return host->seek(handle, offset);
}

Code ByteFile::read_byte(unsigned char& byte) {
  byte = 0;
  if (!is_open) return kFileNotOpen;
  unsigned moved = 0;
  Code code = host->read(handle, &byte, 1, &moved);
  if (code == kSuccess && moved != 1) code = kReadPastEnd;
  return code;
}

Code ByteFile::write_byte(unsigned char byte) {
  if (!is_open) return kFileNotOpen;
  unsigned moved = 0;
  Code code = host->write(handle, &byte, 1, &moved);
  if (code == kSuccess && moved != 1) code = kDiskWriteShort;
  return code;
}

Code ByteFile::close() {
  if (!is_open) return kFileNotOpen;
  is_open = false;
  return host->close(handle);
}
