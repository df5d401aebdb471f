#pragma once
// The memory host (hosts/memory/) for the fuzz targets: files put and read as
// vectors and strings, the memory host's table in a wrapper
// (tests/support/host_wrapper.h) that logs the file calls and makes faults
// and short reads, and runs that return the program's exit status.

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "host.h"
#include "host_wrapper.h"
#include "memory_host.h"

namespace fuzz_host {

using Bytes = std::vector<unsigned char>;

// The wrapper around the memory host's table. run() points `host` at its
// table for the time of a run; a test that calls the core directly points
// `host` at it itself.
HostWrapper& wrapper();

// Starts afresh: no files, no output, no calls, faults or limits, no open
// files.
void reset();

// The directory. A file put under a name that exists replaces it.
void put_file(const std::string& name, const Bytes& bytes, bool read_only = false);
void put_directory(const std::string& name);
// The bytes of the file of exactly this name, if there is one (not a directory).
std::optional<Bytes> file(const std::string& name);
// How many files and directories there are.
unsigned entry_count();

// What the program wrote to standard output since the run began.
std::string output();
// How many files are open now.
unsigned open_files();

// The files may grow by at most bytes more in all: a write moves what fits and
// then fails with 101, as a full disk does.
void limit_space(uint32_t bytes);

// Runs a program that ends through host->exit, as a new process on the files
// there are (memory_host::begin_program), with `host` pointing at the
// wrapper's table until the program ends. Returns the exit status, or
// kReturned if the program returned instead. The program must hold no object
// with a destructor on the stack when it exits.
constexpr int kReturned = -1;
int run(void (*program)());

}  // namespace fuzz_host
