#pragma once
// A host that keeps a small directory of files in memory and captures standard
// output: the host of the WebAssembly build, where the page hands in the files
// as byte arrays, and of tests that run the core inside their own process.
// Freestanding: fixed storage, no heap, no C library.
//
// It behaves as the Linux host does: names are found in any case as under DOS
// (an exact match wins, else the first variant in byte order) and created
// under the name as given; a rename never replaces a file (5) and a missing old
// name gives 2; a directory cannot be opened (5) and a read-only file cannot be
// opened for update or created over (5); a name of more than 255 bytes gives
// 3, a full directory refuses a new name with 5; a read at or past the end moves no
// byte; a seek may go past the end; a write there extends the file with zero
// bytes up to the written ones. A write that finds no room (the disk's bytes
// are all taken, or the file reached its size limit) moves what fits and then
// fails with 101, as a full disk does. Ctrl-Break is never noted.

#include <stdint.h>

#include "host.h"

namespace memory_host {

constexpr unsigned kMaxEntries = 32;                 // files and directories
constexpr unsigned kNameSize = 256;                  // with the closing zero
constexpr uint32_t kDiskSize = 1024 * 1024;          // the bytes of all files together
constexpr unsigned kOpenLimit = 15;                  // the next open fails with 4
constexpr unsigned kOutputSize = 1024;               // standard output kept; more is dropped

struct Entry {
  char name[kNameSize];
  uint32_t size;
  bool read_only;
  bool directory;
};

extern const Host table;

// Starts afresh: no files, no output, no limits, no open files. Handles given
// out before are never given again.
void reset();

// Puts a file of size zero bytes under the name (replacing what was there) and
// returns where its bytes are, to be filled in; nullptr, and nothing changed,
// when the name is too long or there is no room for it.
unsigned char* put_file(const char* name, uint32_t size, bool read_only);
// Puts an empty directory under the name; false when there is no room.
bool put_directory(const char* name);

// The directory's entries, in the order they were made (i < entry_count()),
// and the bytes of a file entry.
unsigned entry_count();
const Entry& entry(unsigned i);
const unsigned char* bytes_of(unsigned i);
// The entry of exactly this name, or -1.
int find_exact(const char* name);

// Standard output since the program began.
const char* output();
unsigned output_size();
// How many files are open now.
unsigned open_files();

// Limits of the disk: growth of all files together, beyond what is put in
// (else as far as kDiskSize allows), and the size of any one file.
void limit_room(uint32_t bytes);
void limit_file_size(uint32_t bytes);

// Starts a program as a new process on the files there are: the files the
// program before left open are closed, as the system closes them at a
// program's end (their handles stay unknown), standard output starts empty,
// and `host` points at this host.
void begin_program();
// The status the program ended with through host->exit.
int exit_status();

// Given by whoever embeds this host: leaves the program that called
// host->exit(status), which has recorded the status. Never returns.
[[noreturn]] void leave_program(int status);

}  // namespace memory_host
