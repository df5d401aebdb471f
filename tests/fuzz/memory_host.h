#pragma once
// A host that keeps a small directory of files in memory and captures standard
// output, so that a test can run the core, or a whole run, inside its own
// process: no disk, no child process, millions of runs a minute.
//
// It behaves as the Linux host does: names are found in any case as under DOS
// (an exact match wins, else the first variant in byte order) and created
// under the name as given; a rename never replaces a file (5) and a missing old
// name gives 2; a directory cannot be opened (5) and a read-only file cannot be
// opened for update or created over (5); a read at or past the end moves no
// byte; a seek may go past the end; a write there extends the file with zero
// bytes up to the written ones. Ctrl-Break is never noted.
//
// The program's exit jumps back into run(), which returns the exit status.

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host.h"

namespace memory_host {

using Bytes = std::vector<unsigned char>;

struct File {
  Bytes bytes;
  bool read_only = false;
  bool directory = false;
};

// The host table. run() points `host` at it for the time of a run; a test
// that calls the core directly points `host` at it itself.
extern const Host table;

// Starts afresh: no files, no output, no faults, no open files.
void reset();

// The directory. A file put under a name that exists replaces it.
void put_file(const std::string& name, const Bytes& bytes, bool read_only = false);
void put_directory(const std::string& name);
// The bytes of the file of exactly this name, if there is one (not a directory).
std::optional<Bytes> file(const std::string& name);
const std::map<std::string, std::shared_ptr<File>>& files();

// What the program wrote to standard output since the run began.
const std::string& output();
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
void limit_space(uint64_t bytes);

// Runs a program that ends through host->exit, as a new process on the files
// there are: the files the program before left open are closed (and file
// objects it left open in static storage close without a trace), standard
// output starts empty, and `host` points at this host until the program ends.
// Returns the exit status, or kReturned if the program returned instead. The
// program must hold no object with a destructor on the stack when it exits.
constexpr int kReturned = -1;
int run(void (*program)());

}  // namespace memory_host
