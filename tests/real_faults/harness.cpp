/*
 * Sets up and checks tests that run the built programs under real faults. Scratch directories are
 * filled from a Listing with put, and afterwards compared against an expected Listing with holds.
 * Each ProgramRun forks the program into a session of its own with standard output on a pipe; wait
 * drains that pipe while polling for the end, and the destructor kills a run never waited for.
 * Options add a file size limit, a gate descriptor, a pseudo-terminal, closed or blocked output,
 * or nobody's identity through setpriv on copies made once per process. Pipe, Terminal and
 * SmallDisk hold a run at an input file, at a terminal, or on a tmpfs, which stays in a private
 * mount namespace only once SmallDisk::why_impossible has run.
 */
#include "harness.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace faults {

namespace {

// The sleep between checks in eventually; kept short so that a change is seen within about a
// millisecond.
constexpr std::chrono::milliseconds kPollInterval{1};

// Must be called right after the failing call, before anything else can change errno.
std::string errno_text(const std::string& what) { return what + ": " + strerror(errno); }

// Where an executable of that name is on the PATH, or "".
std::string find_on_path(const std::string& name) {
  const char* path = getenv("PATH");
  // With PATH unset the search falls back to "/usr/bin:/bin"; an empty component yields the bare
  // name, checked against the current directory.
  std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    fs::path candidate = fs::path(directory) / name;
    // The first executable match wins, so PATH order decides: with "/a:/b" and the tool in both,
    // "/a/name" is returned.
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A short, printable excerpt of bytes from an offset.
std::string excerpt(const Bytes& bytes, size_t offset) {
  std::string shown;
  // At most 24 bytes from the offset; an offset at or past the end gives "\"\"".
  for (size_t i = offset; i < bytes.size() && i < offset + 24; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Backslash is escaped too, so a shown "\x" always stands for an escape; CR LF shows as
    // \x0D\x0A.
    if (c >= 32 && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      // Room for the four characters "\xFF" and the terminating NUL.
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return "\"" + shown + "\"";
}

const char* kind_name(Entry::Kind kind) {
  switch (kind) {
    case Entry::Kind::file:
      return "a file";
    case Entry::Kind::directory:
      return "a directory";
    case Entry::Kind::fifo:
      return "a named pipe";
    case Entry::Kind::other:
      break;
  }
  return "something else";
}

// Adds owner rwx to the directory first, because the iterator cannot open it otherwise. Each
// subdirectory is fixed while the iterator points at it, before increment descends into it. Any
// error simply ends the walk.
void make_searchable(const fs::path& directory) {
  std::error_code error;
  fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, error);
  for (auto it = fs::recursive_directory_iterator(directory, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // is_directory follows links, so symlinks are skipped to leave directories outside the tree
    // untouched.
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
}

// Copies of the programs that nobody can run wherever the build is, made on
// first use and removed when the tests end.
class ProgramsForNobody {
 public:
  // On a mkdtemp failure directory_ stays empty, which why_no_runs_as_nobody reports; errors while
  // copying are not reported here.
  ProgramsForNobody() {
    std::string pattern = (fs::path(::testing::TempDir()) / "faults-programs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    directory_ = pattern;
    std::error_code error;
    // Replaces the mode with 0711: group and others can pass through to the copies by name but
    // cannot list the directory.
    fs::permissions(directory_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, error);
    for (Program program : {Program::upgrade121, Program::upgradeold}) {
      fs::copy_file(program_path(program), directory_ / program_name(program), error);
    }
  }
  ~ProgramsForNobody() {
    std::error_code error;
    if (!directory_.empty()) fs::remove_all(directory_, error);
  }
  const fs::path& directory() const { return directory_; }

 private:
  fs::path directory_;
};

const ProgramsForNobody& programs_for_nobody() {
  // Made on the first call and removed at process exit, so every test of the process shares one
  // directory of copies.
  static const ProgramsForNobody copies;
  return copies;
}

}  // namespace

// Any value other than upgrade121 maps to upgradeold, here and in program_path.
const char* program_name(Program program) { return program == Program::upgrade121 ? "upgrade121" : "upgradeold"; }

const char* program_path(Program program) {
  return program == Program::upgrade121 ? UPGRADE121_PROGRAM : UPGRADEOLD_PROGRAM;
}

Bytes lines(std::initializer_list<std::string> texts) {
  Bytes bytes;
  // For example {"A", "B"} gives "A\r\nB\r\n"; an empty list gives no bytes.
  for (const std::string& text : texts) bytes += text + "\r\n";
  return bytes;
}

void write_file(const fs::path& path, const Bytes& bytes) {
  // Truncates so that a shorter content fully replaces a longer one; binary so no newline is
  // translated.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) ADD_FAILURE() << "cannot write " << path;
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable path is reported as a non-fatal failure and still yields empty bytes.
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Entry file(Bytes bytes) { return Entry{Entry::Kind::file, std::move(bytes)}; }
Entry directory() { return Entry{Entry::Kind::directory, {}}; }
Entry fifo() { return Entry{Entry::Kind::fifo, {}}; }

Listing list(const fs::path& directory) {
  Listing listing;
  // This overload throws on an unreadable directory instead of reporting; parents are visited
  // before their contents.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    // Keys use '/' separators, such as "SUB/A.TXT", to match the names tests write.
    std::string name = fs::relative(entry.path(), directory).generic_string();
    // symlink_status, so a symbolic link is listed as other rather than as its target.
    fs::file_status status = entry.symlink_status();
    if (fs::is_regular_file(status)) {
      listing[name] = file(read_file(entry.path()));
    } else if (fs::is_directory(status)) {
      listing[name] = faults::directory();
    } else if (fs::is_fifo(status)) {
      listing[name] = fifo();
    } else {
      listing[name] = Entry{Entry::Kind::other, {}};
    }
  }
  return listing;
}

void put(const fs::path& directory, const Listing& listing) {
  // The map is ordered by name and a parent's name is a prefix of its children's, so "D" is made
  // before "D/X".
  for (const auto& [name, entry] : listing) {
    fs::path path = directory / name;
    switch (entry.kind) {
      case Entry::Kind::file:
        write_file(path, entry.bytes);
        break;
      case Entry::Kind::directory:
        // Throws on failure, unlike the fifo case, which reports and goes on.
        fs::create_directory(path);
        break;
      case Entry::Kind::fifo:
        // The mode is further reduced by the umask.
        if (mkfifo(path.c_str(), 0644) != 0) ADD_FAILURE() << errno_text("mkfifo " + path.string());
        break;
      case Entry::Kind::other:
        ADD_FAILURE() << "cannot make " << name;
        break;
    }
  }
}

::testing::AssertionResult holds(const fs::path& directory, const Listing& expected) {
  // Two passes: each expected name is checked for presence, kind and bytes, then every actual name
  // not expected is reported.
  Listing actual = list(directory);
  std::ostringstream differences;
  for (const auto& [name, entry] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      differences << "\n  " << name << ": missing, expected " << kind_name(entry.kind);
    } else if (found->second.kind != entry.kind) {
      differences << "\n  " << name << ": " << kind_name(found->second.kind) << ", expected " << kind_name(entry.kind);
    } else if (found->second.bytes != entry.bytes) {
      const Bytes& got = found->second.bytes;
      // Stops at the end of the shorter content: got "ABCD" against "ABXD" gives offset 2 with
      // excerpts "CD" and "XD"; when got is a prefix, the offset is its size and its excerpt is
      // empty.
      auto mismatch = std::mismatch(got.begin(), got.end(), entry.bytes.begin(), entry.bytes.end());
      size_t at = static_cast<size_t>(mismatch.first - got.begin());
      differences << "\n  " << name << ": " << got.size() << " bytes, expected " << entry.bytes.size()
                  << "; from offset " << at << " it holds " << excerpt(got, at) << ", expected "
                  << excerpt(entry.bytes, at);
    }
  }
  for (const auto& [name, entry] : actual) {
    if (!expected.contains(name)) differences << "\n  " << name << ": unexpected " << kind_name(entry.kind);
  }
  // No difference written means the listings match.
  if (differences.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << directory << " differs:" << differences.str();
}

ScratchDir::ScratchDir() {
  std::string pattern = (fs::path(::testing::TempDir()) / "faults-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, hence data(); on failure path_ stays empty and the
  // destructor does nothing.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << errno_text("mkdtemp " + pattern);
    return;
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  make_searchable(path_);  // a test may have taken away its own rights
  std::error_code error;
  fs::remove_all(path_, error);
  if (error) ADD_FAILURE() << "cannot remove " << path_ << ": " << error.message();
}

void PrintTo(const Outcome& outcome, std::ostream* out) {
  // Three cases: a normal exit; a signal when status is not negative; and status -1, which wait
  // sets when time ran out.
  if (outcome.exited) {
    *out << "exit status " << outcome.status;
  } else if (outcome.status >= 0) {
    *out << "killed by signal " << outcome.status;
  } else {
    *out << "still running when the time was up";
  }
  *out << ", output " << excerpt(outcome.output, 0);
}

ProgramRun::ProgramRun(Program program, const fs::path& directory, const RunOptions& options) {
  // Looked up once per process; if it was not found, argv[0] is empty, execv fails and the child
  // exits 127.
  static const std::string setpriv = find_on_path("setpriv");
  // path must stay alive until execv, because argv holds its c_str.
  std::string path = options.as_nobody ? (programs_for_nobody().directory() / program_name(program)).string()
                                       : program_path(program);
  std::vector<const char*> argv;
  if (options.as_nobody) {
    // setpriv sets real and effective user and group and drops supplementary groups before running
    // the copy.
    argv = {setpriv.c_str(), "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", path.c_str()};
  } else {
    argv = {path.c_str()};
  }
  // execv needs a null-terminated argv.
  argv.push_back(nullptr);
  const char* executable = argv[0];

  int output[2];
  // Close-on-exec keeps the original pipe ends out of the program; only the dup2 copy on
  // descriptor 1 survives exec.
  if (pipe2(output, O_CLOEXEC) != 0) {
    ADD_FAILURE() << errno_text("pipe2");
    return;
  }
  // Set only once the pipe exists; sleeping matches the process name against it.
  program_name_ = program_name(program);
  if (options.output_full) {
    // Fills the pipe until a write would block.
    fcntl(output[1], F_SETFL, O_NONBLOCK);
    // Each write adds up to 4096 bytes until one fails with EAGAIN; a 65536-byte pipe takes
    // sixteen, giving prefill_ 65536. Blocking mode is then restored, so the program's first write
    // blocks.
    char filler[4096];
    memset(filler, '.', sizeof filler);
    ssize_t count;
    while ((count = ::write(output[1], filler, sizeof filler)) > 0) prefill_ += static_cast<size_t>(count);
    fcntl(output[1], F_SETFL, 0);
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    setsid();
    if (options.gate >= 0) {
      char go;
      // Waits for a byte or end of file, retrying only when a signal interrupts.
      while (read(options.gate, &go, 1) < 0 && errno == EINTR) {
      }
    }
    int nothing = open("/dev/null", O_RDONLY);
    // Exit status 126 marks any failure in setting up the child, 127 a failed exec.
    if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(output[1], STDOUT_FILENO) < 0) _exit(126);
    // The first terminal a session leader opens becomes its controlling terminal.
    if (!options.terminal.empty() && open(options.terminal.c_str(), O_RDWR | O_CLOEXEC) < 0) _exit(126);
    // The program's relative file names resolve in the given directory.
    if (chdir(directory.c_str()) != 0) _exit(126);
    // Closed after dup2, so closed = {1} leaves the program with no standard output at all.
    for (int fd : options.closed) ::close(fd);
    if (options.file_size_limit != RLIM_INFINITY) {
      // Soft and hard limits are both set, so a write past the limit raises SIGXFSZ and the
      // program cannot lift the limit.
      struct rlimit limit = {options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // The dispositions a shell gives a program: the programs must see to
    // SIGXFSZ and SIGPIPE themselves.
    ::signal(SIGXFSZ, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // The child inherits the test's signal mask through fork; the program starts with nothing
    // blocked.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(executable, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  ::close(output[1]);
  output_ = output[0];
  // After a failed fork pid_ is negative: wait returns a default Outcome and the destructor kills
  // nothing.
  if (pid_ < 0) ADD_FAILURE() << errno_text("fork");
  // The program's writes then fail with EPIPE or raise SIGPIPE, whose default disposition the
  // child restored.
  if (options.output_reader_gone) {
    ::close(output_);
    output_ = -1;
  }
}

bool ProgramRun::sleeping() const {
  // For a process that has already ended and been reaped the line is empty and the result is
  // false.
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "pid (name) state ..."
  size_t name_end = line.rfind(')');
  // Before exec the child still has another process's name, so matching the program's name shows
  // the program itself has started; "S" is an interruptible sleep.
  return line.find("(" + program_name_ + ")") != std::string::npos && name_end != std::string::npos &&
         line.compare(name_end, 4, ") S ") == 0;
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0) {
    // Killed and reaped so no zombie is left; pid_ is -1 after wait, so a reused pid is never hit.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (output_ >= 0) ::close(output_);
}

void ProgramRun::signal(int number) const {
  // Does nothing once the run has been waited for or when fork failed.
  if (pid_ > 0 && kill(pid_, number) != 0) ADD_FAILURE() << errno_text("kill");
}

Outcome ProgramRun::wait(std::chrono::milliseconds timeout) {
  Outcome outcome;
  // Without a run the outcome reads as still running: exited false, status -1.
  if (pid_ <= 0) return outcome;
  int status = 0;
  // The output is taken as it comes, so that a run never waits on a full pipe.
  if (output_ >= 0) fcntl(output_, F_SETFL, O_NONBLOCK);
  auto take_output = [&] {
    char buffer[4096];
    ssize_t count;
    // Reads until EAGAIN or end of file, retrying an interrupted read.
    while (output_ >= 0 && ((count = read(output_, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))) {
      if (count > 0) outcome.output.append(buffer, static_cast<size_t>(count));
    }
  };
  bool ended = eventually(
      [&] {
        take_output();
        // Draining before each check keeps a program blocked on a full pipe moving towards its
        // end.
        return waitpid(pid_, &status, WNOHANG) == pid_;
      },
      timeout);
  if (!ended) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    // A run that timed out is reported with status -1, not as killed by a signal.
    status = -1;
  }
  // The child is reaped now, so the destructor and signal must not use its pid.
  pid_ = -1;
  if (ended && WIFEXITED(status)) {
    outcome.exited = true;
    outcome.status = WEXITSTATUS(status);
  } else if (ended && WIFSIGNALED(status)) {
    outcome.status = WTERMSIG(status);
  }
  // Picks up bytes written just before the exit and still in the pipe.
  take_output();
  // Removes the filler: prefill_ 65536 drops the first 65536 bytes read, all of them when fewer
  // arrived.
  outcome.output.erase(0, prefill_);
  return outcome;
}

Outcome run(Program program, const fs::path& directory, const RunOptions& options) {
  // The temporary is waited for, then destroyed with nothing left to kill.
  return ProgramRun(program, directory, options).wait();
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is checked at least once even with a zero timeout, and one that holds after the
  // last sleep still counts.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

::testing::AssertionResult ended_quietly(const Outcome& outcome, int status) {
  // Any output at all, even an empty line, fails the check.
  if (outcome.exited && outcome.status == status && outcome.output.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected exit status " << status << " and no output, got "
                                       << ::testing::PrintToString(outcome);
}

::testing::AssertionResult stopped(const Outcome& outcome, int code, const std::string& place) {
  char head[32];
  // The code is padded to three digits: 2 gives "Runtime error 002 at ".
  snprintf(head, sizeof head, "Runtime error %03d at ", code);
  // A place without ':' is a segment with any offset: "0000" becomes "0000:[0-9A-F]{4}".
  std::string place_pattern = place.find(':') == std::string::npos ? place + ":[0-9A-F]{4}" : place;
  std::regex message(std::string(head) + place_pattern + "\\.\r\n");
  // regex_match needs the whole output to be exactly the one message.
  if (outcome.exited && outcome.status == code && std::regex_match(outcome.output, message)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected exit status " << code << " and \"" << head << place_pattern
                                       << ".\" CR LF, got " << ::testing::PrintToString(outcome);
}

::testing::AssertionResult ended_with(const Outcome& outcome, int code, const std::string& place) {
  // The place is ignored for code 0.
  return code == 0 ? ended_quietly(outcome, 0) : stopped(outcome, code, place);
}

std::string place_of(const Bytes& output) {
  static const std::regex message("Runtime error [0-9]{3} at ([0-9A-F]{4}:[0-9A-F]{4})\\.\r\n");
  std::smatch match;
  // The group captures "SSSS:OOOO" only when the output is nothing but the message.
  return std::regex_match(output, match, message) ? match[1].str() : "";
}

Pipe::Pipe(const fs::path& path) {
  ::signal(SIGPIPE, SIG_IGN);  // a reader that is gone fails the write instead
  if (mkfifo(path.c_str(), 0644) != 0) ADD_FAILURE() << errno_text("mkfifo " + path.string());
}

Pipe::~Pipe() { close(); }

bool Pipe::connect(const fs::path& path) {
  // Opening without blocking succeeds once a reader waits at the other end.
  bool opened = eventually([&] {
    // Opening for writing without blocking fails with ENXIO while no reader has the pipe open.
    fd_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
  });
  // Back to blocking, so write waits for the reader to take bytes instead of failing with EAGAIN.
  if (opened) fcntl(fd_, F_SETFL, 0);
  return opened;
}

bool Pipe::write(const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    // Zero, or an error other than EINTR, such as EPIPE once the reader has gone, ends the write
    // with false.
    if (count <= 0) return false;
    done += static_cast<size_t>(count);
  }
  return true;
}

void Pipe::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Terminal::Terminal() {
  // O_NOCTTY keeps the test from taking the terminal as its own; non-blocking lets shown return
  // once nothing is pending.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error_ = errno_text("posix_openpt");
    return;
  }
  name_ = ptsname(master_);
  // The slave stays open in the test, so it can be polled and read and the terminal outlives the
  // run.
  slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  struct termios settings;
  if (slave_ < 0 || tcgetattr(slave_, &settings) != 0) {
    error_ = errno_text("open " + name_);
    return;
  }
  // Raw mode: no echo, no line buffering and no CR/LF translation.
  cfmakeraw(&settings);
  if (tcsetattr(slave_, TCSANOW, &settings) != 0) error_ = errno_text("tcsetattr");
}

Terminal::~Terminal() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

bool Terminal::type(const Bytes& keys) {
  // A partial write counts as failure.
  if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return false;
  return eventually([&] {
    struct pollfd waiting = {slave_, POLLIN, 0};
    // A zero poll timeout; eventually repeats the check until the keys are readable at the slave.
    return poll(&waiting, 1, 0) == 1;
  });
}

bool Terminal::keys_waiting() const {
  // A read that finds nothing has first let every pending keystroke through.
  char key;
  // A successful read takes that byte off the terminal.
  return read(slave_, &key, 1) == 1;
}

Bytes Terminal::shown() {
  // What the run wrote reaches this end on a read; one finding nothing has
  // first let every pending byte through.
  Bytes bytes;
  char buffer[64];
  ssize_t count;
  // Reads in 64-byte pieces until a read finds nothing.
  while ((count = read(master_, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
    if (count > 0) bytes.append(buffer, static_cast<size_t>(count));
  }
  return bytes;
}

std::string why_no_runs_as_nobody(const fs::path& directory) {
  // Checks run from the cheapest to the one needing the copies.
  if (geteuid() != 0) return "switching to the user nobody needs root";
  if (find_on_path("setpriv").empty()) return "setpriv (util-linux) is not installed";
  if (getpwnam("nobody") == nullptr || getgrnam("nogroup") == nullptr) return "no user nobody or group nogroup";
  if (programs_for_nobody().directory().empty()) return "no copies of the programs for nobody";
  for (const fs::path& start : {directory, programs_for_nobody().directory()}) {
    // The start and each ancestor up to the root need others' search permission: "/tmp/x/y" checks
    // itself, "/tmp/x", "/tmp" and "/".
    for (fs::path path = fs::absolute(start);; path = path.parent_path()) {
      struct stat status;
      // A path that cannot be examined also counts as unreachable.
      if (stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
        return "nobody cannot reach " + path.string();
      }
      if (path == path.root_path()) break;
    }
  }
  return "";
}

std::string SmallDisk::why_impossible() {
  // Runs once per process: the unshare applies to the process and the cached reason keeps it from
  // repeating, so every later SmallDisk mounts in that namespace.
  static const std::string reason = [] () -> std::string {
    if (geteuid() != 0) return "mounting a tmpfs needs root";
    // The mounts of the test stay in a namespace of its own and go with it.
    if (unshare(CLONE_NEWNS) != 0) return errno_text("no mount namespace of its own (unshare)");
    // Private propagation keeps the test's mounts from showing outside its namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno_text("mount --make-rprivate /");
    ScratchDir trial;
    // A trial 4k mount proves tmpfs mounting works; it is detached before trial removes its
    // directory.
    if (mount("tmpfs", trial.path().c_str(), "tmpfs", 0, "size=4k") != 0) return errno_text("mount -t tmpfs");
    umount2(trial.path().c_str(), MNT_DETACH);
    return "";
  }();
  return reason;
}

SmallDisk::SmallDisk(const fs::path& directory, const Listing& files, unsigned free_pages) : directory_(directory) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t pages = free_pages;
  // Each file is rounded up to whole pages: with 4096-byte pages, files of 1 and 5000 bytes and
  // two free pages give 1 + 2 + 2 = 5 pages, "size=20480".
  for (const auto& [name, entry] : files) pages += (entry.bytes.size() + page - 1) / page;
  if (pages == 0) {
    error_ = "a tmpfs of no pages has no limit";
    return;
  }
  // Mode 0755 lets other users, such as nobody, reach the files.
  std::string options = "size=" + std::to_string(pages * page) + ",mode=0755";
  if (mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    error_ = errno_text("mount -t tmpfs -o " + options);
    return;
  }
  // Set before the files are put, so the destructor unmounts even if putting them fails.
  mounted_ = true;
  put(directory, files);
  struct statvfs room;
  if (statvfs(directory.c_str(), &room) != 0) {
    error_ = errno_text("statvfs");
  } else if (room.f_bavail * room.f_frsize != free_pages * page) {
    error_ = "the tmpfs has " + std::to_string(room.f_bavail * room.f_frsize) + " bytes free, not " +
             std::to_string(free_pages * page);
  }
}

bool SmallDisk::write_protect() {
  // A read-only remount makes later writes to the disk fail with EROFS.
  return mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

SmallDisk::~SmallDisk() {
  // A lazy unmount detaches the disk even while something still uses it.
  if (mounted_ && umount2(directory_.c_str(), MNT_DETACH) != 0) ADD_FAILURE() << errno_text("umount");
}

}  // namespace faults
