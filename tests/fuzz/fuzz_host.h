#pragma once
// The memory host (hosts/memory/) for the fuzz targets: files put and read as
// vectors and strings, a log of the file calls, faults and short reads, and
// runs that return the program's exit status.

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "host.h"
#include "memory_host.h"

namespace fuzz_host {

using Bytes = std::vector<unsigned char>;

// The memory host's table with the faults and the log in front. run() points
// `host` at it for the time of a run; a test that calls the core directly
// points `host` at it itself.
extern const Host table;

// Starts afresh: no files, no output, no faults, no limits, no open files.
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

// The file calls since reset(), in order.
enum class Call { open_for_reading, open_for_update, create, read, write, seek, close, rename };
const std::vector<Call>& calls();

// Faults and limits, for runs on a troubled disk.
// The file call numbered n (counting from 1 since reset()) fails with code
// and changes nothing.
void fail_call(unsigned n, Code code);
// Every read moves at most chunk bytes (0: as many as asked and there are).
void limit_reads(unsigned chunk);
// The files may grow by at most bytes more in all: a write moves what fits and
// then fails with 101, as a full disk does.
void limit_space(uint32_t bytes);

// Runs a program that ends through host->exit, as a new process on the files
// there are (memory_host::begin_program), with `host` pointing at this table
// until the program ends. Returns the exit status, or kReturned if the
// program returned instead. The program must hold no object with a destructor
// on the stack when it exits.
constexpr int kReturned = -1;
int run(void (*program)());

}  // namespace fuzz_host
