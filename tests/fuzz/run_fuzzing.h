#pragma once
// A whole run of a program on fuzzed files in the memory host, and the
// invariants every run keeps, however it ends.
//
// Input: a six-byte head, then the settings file, then the phone book file.
//   byte 0  bits: 0x01 no settings file, 0x02 no phone book file, 0x04 the
//           settings file is read-only, 0x08 the phone book file is read-only,
//           0x10 the settings backup name is taken, 0x20 the phone book
//           backup name is taken, 0x40 the files stand under lower-case names,
//           0x80 every read moves at most 13 bytes
//   byte 1  the file call that fails (0: none), byte 2 chooses its code
//   byte 3  room on the disk: 0 unlimited, else 16 * (byte - 1) bytes more
//   bytes 4, 5  the settings file's length, low byte first (cut to what is
//           left); the phone book file is the rest.
// An input of all zeros in the head is a plain run on a sound disk.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <set>
#include <string>

#include "fuzz_host.h"

namespace run_fuzzing {

struct Program {
  void (*run)();
  const char* settings_backup;
  const char* phone_book_backup;
  std::set<uint16_t> segments;  // of its stop messages' places
  std::set<int> codes;          // its stops on a sound disk
  size_t files_after_normal_end;  // the backups and the files it writes
};

struct Setup {
  fuzz_host::Bytes settings;
  fuzz_host::Bytes phone_book;
  std::map<std::string, fuzz_host::Bytes> files_before;
  unsigned failing_call = 0;
  Code failure = kSuccess;
  bool room_limited = false;
  bool plain = false;  // both files, writable, under their own names, a sound disk, no backup
};

// Resets the memory host and puts the files the input describes; false for an
// input too short to describe any.
bool set_up(const Program& program, const uint8_t* data, size_t size, Setup& setup);

// Runs the program and checks what every run keeps: the exit status is 0 or
// the code of a valid stop; the output is empty or exactly one 33-byte stop
// message; a failed host call stops the run at once with its code; a normal
// end leaves no file open, the backups and the new files; every file there
// was keeps its bytes under its own name or its backup name. Returns the exit
// status.
int run_and_check(const Program& program, const Setup& setup);

std::string text(const fuzz_host::Bytes& bytes);

}  // namespace run_fuzzing
