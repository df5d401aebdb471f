#pragma once
// Running the built programs against real faults: fresh directories, what a
// directory holds, runs with a file size limit, as another user or with a
// terminal of their own, named pipes that hold a run at a chosen point, and a
// small disk of its own.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace faults {

namespace fs = std::filesystem;
using Bytes = std::string;

// Every wait of these tests ends after this long at the latest.
constexpr std::chrono::milliseconds kTimeout{10000};

enum class Program { upgrade121, upgradeold };
const char* program_name(Program program);
const char* program_path(Program program);
inline void PrintTo(Program program, std::ostream* out) { *out << program_name(program); }

// Every line given, each ended by CR LF.
Bytes lines(std::initializer_list<std::string> texts);

void write_file(const fs::path& path, const Bytes& bytes);
Bytes read_file(const fs::path& path);

// One entry of a directory: a file with its bytes, a directory or a named pipe.
struct Entry {
  enum class Kind { file, directory, fifo, other };
  Kind kind = Kind::file;
  Bytes bytes;
  bool operator==(const Entry&) const = default;
};
Entry file(Bytes bytes);
Entry directory();
Entry fifo();

// What a directory holds, by paths relative to it, the insides of its
// directories included.
using Listing = std::map<std::string, Entry>;
Listing list(const fs::path& directory);
// Makes the entries of the listing in the directory, parents before children.
void put(const fs::path& directory, const Listing& listing);
// Whether the directory holds exactly the expected entries, byte for byte; on
// failure, says briefly where they part.
::testing::AssertionResult holds(const fs::path& directory, const Listing& expected);

// A fresh directory, removed with all it holds when the test ends.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct RunOptions {
  rlim_t file_size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE; SIGXFSZ at its default
  bool as_nobody = false;                  // as nobody:nogroup through setpriv, on copies of the programs
  std::string terminal;                    // the controlling terminal, if any
  int gate = -1;                           // the program starts once this descriptor reads end of file
  std::vector<int> closed;                 // standard descriptors the program starts without
  bool output_reader_gone = false;         // standard output is a pipe whose reading end is closed
  bool output_full = false;                // standard output is a pipe already full: a write blocks
};

struct Outcome {
  bool exited = false;  // false: killed by a signal, or still running when the time was up
  int status = -1;      // the exit status, or the signal
  Bytes output;         // everything on standard output
};
void PrintTo(const Outcome& outcome, std::ostream* out);

// One run of a program in a directory, in a session of its own, with no
// standard input and standard output collected.
class ProgramRun {
 public:
  ProgramRun(Program program, const fs::path& directory, const RunOptions& options = {});
  ~ProgramRun();  // kills a run that is still going
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  void signal(int number) const;
  // Whether the program itself (not the test's child before it) sleeps in a
  // system call, such as a write to a full pipe.
  bool sleeping() const;
  // Waits for the end, up to the timeout; a run still going then is killed.
  Outcome wait(std::chrono::milliseconds timeout = kTimeout);

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string program_name_;
  size_t prefill_ = 0;  // bytes put into the output pipe before the run, left out of the outcome
};

Outcome run(Program program, const fs::path& directory, const RunOptions& options = {});

// Names each case of a parameterized test by its field `name`.
struct ByCaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& tested) const {
    return tested.param.name;
  }
};

// Waits until the condition holds, polling, up to the timeout.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kTimeout);

// A normal end or a keyboard interrupt: the status and no output at all.
::testing::AssertionResult ended_quietly(const Outcome& outcome, int status);
// An error stop: the code as exit status and as the only output the stop
// message, "Runtime error NNN at SSSS:OOOO." CR LF, at the given place
// "SSSS:OOOO", or anywhere in the given segment "SSSS".
::testing::AssertionResult stopped(const Outcome& outcome, int code, const std::string& place);
// ended_quietly for code 0, stopped for any other.
::testing::AssertionResult ended_with(const Outcome& outcome, int code, const std::string& place);
// The place of a stop message, "SSSS:OOOO", or "" for other output.
std::string place_of(const Bytes& output);

// A named pipe standing for one of a program's input files. The program
// renames it and then blocks opening it for reading until the writing end is
// opened; the run can be signalled meanwhile, or given the file's bytes.
class Pipe {
 public:
  explicit Pipe(const fs::path& path);  // makes the pipe
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // Opens the writing end at the path the pipe now has, as soon as a reader
  // waits at the other end; false when none came in time.
  bool connect(const fs::path& path);
  // Writes bytes into the connected pipe; false when the reader is gone.
  bool write(const Bytes& bytes);
  // Closes the writing end: the reader meets the end of the file.
  void close();

 private:
  int fd_ = -1;
};

// A pseudo-terminal for a run: its name for RunOptions::terminal, what the run
// showed on it, and keystrokes waiting for it. Raw, so bytes pass unchanged.
class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const std::string& error() const { return error_; }  // "" once the terminal is ready
  const std::string& name() const { return name_; }
  // Types keystrokes and waits until they wait to be read.
  bool type(const Bytes& keys);
  // Whether keystrokes still wait to be read.
  bool keys_waiting() const;
  // Everything shown on the terminal so far.
  Bytes shown();

 private:
  int master_ = -1;
  int slave_ = -1;  // kept open so that the terminal outlives the run
  std::string name_;
  std::string error_;
};

// Why runs as nobody are impossible here, or "" when they are possible; the
// directory must be reachable for nobody.
std::string why_no_runs_as_nobody(const fs::path& directory);

// A tmpfs mounted on a directory in a mount namespace of the test's own, sized
// to hold the given files and a number of free pages besides.
class SmallDisk {
 public:
  SmallDisk(const fs::path& directory, const Listing& files, unsigned free_pages);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Why a disk cannot be mounted here, or "" when it can.
  static std::string why_impossible();
  const std::string& error() const { return error_; }  // "" once mounted with the room asked for
  // Remounts the disk read-only, as a write-protected disk; false when that fails.
  bool write_protect();

 private:
  fs::path directory_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace faults
