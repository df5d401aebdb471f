#pragma once
// What both fault sweeps share: the two programs with the stages of their runs,
// the input sets, a run in a forked child in a fresh directory with one call
// made to fail, the trace of a clean run, and the checks of what a stopped run
// leaves behind.
//
// A sweep first runs a program cleanly and records every call it makes, then
// runs it again once for each call and each failure that call can meet, with
// that one call failing. Every such run must end with the stop for that
// failure's code, and the user's original files must stand on disk under
// their own or their backup names.

#include <gtest/gtest.h>
#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host_wrapper.h"

namespace sweep {

struct RecoveryRow;

using Disk = std::map<std::string, std::string>;  // file name -> bytes

// The calls of the Linux host's system-call table; an open is told apart by
// whether it may create the file or opens the directory for a look-up.
enum class SystemCall : unsigned char {
  open_existing,
  open_create,
  open_directory,
  read,
  write,
  lseek,
  close,
  fstat,
  ftruncate,
  renameat2,
  link,
  unlink,
  rename,
  getdents64,
};

const char* name_of(SystemCall call);

// What a file of the run holds after a stop.
enum class Holds : unsigned char {
  original_settings,    // the user's settings file, byte for byte
  original_phone_book,  // the user's phone book file, byte for byte
  written_text,         // a new text file: the whole 128-byte blocks written so far
  written_bytes,        // a new byte file: every byte written so far
  complete,             // a new file, finished and closed
};

struct FileExpectation {
  const char* name;
  Holds holds;
};

// Once the host call `after` on `file` has succeeded, the disk holds `files`
// and nothing else (the first stage, before anything succeeded, names no call).
struct Stage {
  HostCall after;
  const char* file;
  std::vector<FileExpectation> files;
};

// How the lines of the new settings file are told apart, to know which step
// wrote a block: by their number (the 121 layout, whose six lines each have a
// step of their own), or by their key, the text before "=" without the entry's
// index (the sectioned layout, whose Name and Number lines repeat).
enum class LineKinds : unsigned char { by_number, by_key };

struct Program {
  const char* name;
  void (*run)();  // ends the process
  const char* settings_backup;
  const char* phone_book_backup;
  const char* byte_file;        // the one file the run handles byte by byte
  bool slots_by_part;           // whether the name slots and the number slots are read by steps of their own
  LineKinds written_lines;
  std::vector<Stage> stages;    // in the order of the run
};

extern const Program kUpgrade121;
extern const Program kUpgradeOld;
// palvorin-upgrade with no argument; it has no stages of its own to check.
extern const Program kPalvorinUpgrade;

struct InputSet {
  const char* name;
  std::string settings;    // "PALVORIN.INI"
  std::string phone_book;  // "PALVORIN.DAT"
  Disk others = {};        // more files in the directory, such as old backups
  bool without_settings = false;    // no "PALVORIN.INI" at all
  bool without_phone_book = false;  // no "PALVORIN.DAT" at all
};

// The files of the directory before a run on the input set.
Disk input_disk(const InputSet& input);

// How the file system renames: with RENAME_NOREPLACE, only by link and unlink,
// or only by a plain rename.
enum class RenameSupport : unsigned char { no_replace, links_only, plain_only };

struct SweepCase {
  const Program* program;
  InputSet input;
  RenameSupport rename_support;
};

std::string case_name(const SweepCase& sweep_case);
std::string test_name(const testing::TestParamInfo<SweepCase>& info);
void PrintTo(const SweepCase& sweep_case, std::ostream* out);

// The realistic inputs of each program: the bundled samples, and a long set
// whose lines cross the 128-byte blocks and whose phone book fills every slot.
std::vector<SweepCase> cases_for(RenameSupport rename_support, bool long_inputs);

// The errors each system call can meet on a real host; every call can be
// interrupted by a signal. kShortWrite stands for a write that moves fewer
// bytes than asked, after which the disk is full.
constexpr int kShortWrite = -1;
const std::map<SystemCall, std::vector<int>>& failures_by_call();

// The failure made in a run: none, host call `index` returning `code`, or
// system call `index` failing with `error` (or writing only half of what it
// was asked, after which the disk is full); or Ctrl-C just before host call
// `index`, which ends the run at once with 255.
struct Fault {
  enum class Level : unsigned char { none, host, system, interrupt } level = Level::none;
  int index = -1;
  int code = 0;
  int error = 0;
  bool short_write = false;
};

constexpr unsigned kNameSize = 16;

struct HostCallRecord {
  HostCall call;
  // The name given, or the name of the file the handle is open on (empty for
  // a handle that is not open).
  char file[kNameSize];
  uint32_t position;     // the file position before the call; for seek, the offset asked for
  uint32_t count;        // bytes asked to read or write
  uint32_t end;          // after a successful write, the position after it
};

struct SystemCallRecord {
  SystemCall call;
  int host_call;  // index of the host call that made it
  char file[kNameSize];
  uint32_t position;
  uint32_t count;  // bytes asked to read or write
  uint32_t end;    // after a successful write, the position after it
};

// The calls of a clean run, in order.
struct Trace {
  static constexpr int kCapacity = 8192;
  int host_count;
  int system_count;
  HostCallRecord host[kCapacity];
  SystemCallRecord system[kCapacity];
};

// A trace that a forked child records and its parent reads.
class SharedTrace {
 public:
  SharedTrace();
  ~SharedTrace();
  SharedTrace(const SharedTrace&) = delete;
  SharedTrace& operator=(const SharedTrace&) = delete;
  Trace* get() const { return trace_; }  // nullptr when no shared memory could be had

 private:
  Trace* trace_;
};

struct Outcome {
  int status;  // the exit status, or 1000 plus the signal that ended the child
  std::string output;
  Disk disk;
};

// A fresh directory for the runs of one sweep, removed at the end.
class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Runs the program in a forked child on the input files, standard output
  // going to a file, with the fault made; the trace, when given, records the
  // run's calls.
  Outcome run(const SweepCase& sweep_case, const Fault& fault, Trace* trace = nullptr);
  // The same on the files of `disk` instead of the case's input.
  Outcome run_on(const Disk& disk, const SweepCase& sweep_case, const Fault& fault, Trace* trace = nullptr);

 private:
  void empty_run_directory();

  std::string root_;
  std::string run_directory_;
  std::string output_path_;
};

// The clean run of a case and what every faulted run is checked against.
class Sweep {
 public:
  explicit Sweep(const SweepCase& sweep_case);
  ~Sweep();
  Sweep(const Sweep&) = delete;
  Sweep& operator=(const Sweep&) = delete;

  bool ready() const { return ready_; }  // the clean run went as it should
  const Trace& trace() const { return *trace_; }
  Workspace& workspace() { return workspace_; }
  const Disk& clean_disk() const { return clean_disk_; }  // after the clean run
  // What one uninterrupted palvorin-upgrade makes of the case's input.
  const Disk& converted_disk() const { return converted_disk_; }

  // Checks a faulted run that should stop with `code` at host call
  // `failing_host_call`, each new file holding the bytes written to it before
  // the failure, and that README's recovery table brings the user's files
  // back, and that palvorin-upgrade run afterwards picks up: it leaves what it
  // makes of the input in one uninterrupted run. Code 0: the run must end
  // exactly like the clean run; code 255: it was interrupted, with no
  // message.
  struct Expectation {
    int code;
    int failing_host_call;
    std::map<std::string, uint32_t> written;  // file -> bytes written before the failure
    bool short_write = false;                  // the last block went to disk in part
  };
  void check(const Outcome& outcome, const Expectation& expected, const std::string& what);

  // Bytes written to each file by the host calls before `host_call`, or by
  // the system calls before `system_call`.
  std::map<std::string, uint32_t> written_before_host_call(int host_call) const;
  std::map<std::string, uint32_t> written_before_system_call(int system_call) const;

 private:
  void check_place(int host_call, const std::string& place, std::vector<std::string>& problems);
  std::string signature(int host_call) const;
  const Stage& stage_at(int failing_host_call) const;
  Disk expected_disk(int failing_host_call, const std::map<std::string, uint32_t>& written) const;

  SweepCase case_;
  std::vector<RecoveryRow> recovery_table_;
  Workspace workspace_;
  SharedTrace shared_trace_;
  Trace* trace_;  // shared with the child of the clean run
  Disk clean_disk_;
  Disk converted_disk_;
  std::set<Disk> picked_up_;  // the files left by stops that palvorin-upgrade was run on
  std::vector<int> stage_starts_;  // for each stage after the first, the index of its host call
  std::map<int, std::string> place_of_host_call_;
  std::map<std::string, std::string> signature_of_place_;
  bool ready_ = false;
  int failed_cases_ = 0;
};

// A readable account of how two disks differ, empty when they are the same.
std::string difference(const Disk& expected, const Disk& actual);

}  // namespace sweep
