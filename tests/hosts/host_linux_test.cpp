// The Linux host on real files: renaming without replacing, names in any
// case, refused files, permissions, errno codes, interrupted and partial
// system calls, and how the process ends.

#include "host_linux.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "byte_file.h"
#include "check.h"
#include "host_contract.h"
#include "rename.h"
#include "test_support.h"
#include "text_file.h"

namespace {

// The system calls as they were before a test swapped some of them.
LinuxSystemCalls real_calls;

class HostTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    real_calls = linux_system_calls;
    umask_ = umask(022);
    host = &linux_host;
  }
  void TearDown() override {
    linux_system_calls = real_calls;
    umask(umask_);
    TempDirTest::TearDown();
  }

 private:
  mode_t umask_ = 0;
};

// --- rename ----------------------------------------------------------------

// What the swapped rename calls do, and the calls they saw in order.
struct RenameCalls {
  int renameat2_error = 0;  // fail every call with this errno; 0: the real call
  int link_error = 0;
  int unlink_error = 0;     // the first call only
  bool hide_directory = false;  // the directory look-up finds nothing
  std::vector<std::string> trace;
} calls;

int fail_with(int error) {
  errno = error;
  return -1;
}

void swap_rename_calls() {
  linux_system_calls.renameat2 = [](int old_dir, const char* old_name, int new_dir, const char* new_name, unsigned flags) {
    calls.trace.push_back("renameat2");
    return calls.renameat2_error ? fail_with(calls.renameat2_error)
                                 : real_calls.renameat2(old_dir, old_name, new_dir, new_name, flags);
  };
  linux_system_calls.link = [](const char* old_name, const char* new_name) {
    calls.trace.push_back("link");
    return calls.link_error ? fail_with(calls.link_error) : real_calls.link(old_name, new_name);
  };
  linux_system_calls.unlink = [](const char* name) {
    calls.trace.push_back("unlink");
    return calls.unlink_error ? fail_with(std::exchange(calls.unlink_error, 0)) : real_calls.unlink(name);
  };
  linux_system_calls.rename = [](const char* old_name, const char* new_name) {
    calls.trace.push_back("rename");
    return real_calls.rename(old_name, new_name);
  };
  linux_system_calls.getdents64 = [](int fd, void* buffer, size_t size) {
    return calls.hide_directory ? 0L : real_calls.getdents64(fd, buffer, size);
  };
}

using Trace = std::vector<std::string>;
const Trace kNoCalls{};
const Trace kNoReplace{"renameat2"};
const Trace kLinkPath{"renameat2", "link", "unlink"};
const Trace kPlainPath{"renameat2", "link", "rename"};

RenameCalls fallback(int renameat2_error, int link_error = 0, bool hide_directory = false, int unlink_error = 0) {
  return {renameat2_error, link_error, unlink_error, hide_directory, {}};
}

struct RenameCase {
  const char* name;
  RenameCalls setup;
  Files before;
  const char* old_name;
  const char* new_name;
  Code expected;
  Files after;
  Trace trace;
};

// The rules every host keeps are the contract's (host_contract_test.cpp); these
// are the Linux host's own: the system calls it falls back on, and names that
// differ only in case side by side.
const RenameCase kRenameCases[] = {
    {"exact_old_name_wins", {}, {{"OLD", "a"}, {"old", "b"}}, "OLD", "NEW", kSuccess, {{"NEW", "a"}, {"old", "b"}}, kNoReplace},
    {"new_name_differing_in_case_only_exists", {}, {{"OLD", "a"}}, "OLD", "old", kAccessDenied, {{"OLD", "a"}}, kNoCalls},
    {"no_replace_refuses_unlisted_target", fallback(0, 0, true), {{"OLD", "a"}, {"NEW", "b"}}, "OLD", "NEW", kAccessDenied, {{"OLD", "a"}, {"NEW", "b"}}, kNoReplace},
    {"link_path", fallback(EINVAL), {{"OLD", "a"}}, "OLD", "NEW", kSuccess, {{"NEW", "a"}}, kLinkPath},
    {"link_path_without_no_replace_syscall", fallback(ENOSYS), {{"OLD", "a"}}, "OLD", "NEW", kSuccess, {{"NEW", "a"}}, kLinkPath},
    {"link_path_refuses_unlisted_target", fallback(EINVAL, 0, true), {{"OLD", "a"}, {"NEW", "b"}}, "OLD", "NEW", kAccessDenied, {{"OLD", "a"}, {"NEW", "b"}}, Trace{"renameat2", "link"}},
    {"link_path_missing_old_name", fallback(EINVAL), {}, "OLD", "NEW", kFileNotFound, {}, Trace{"renameat2", "link"}},
    {"link_path_undone_when_unlink_fails", fallback(EINVAL, 0, false, EACCES), {{"OLD", "a"}}, "OLD", "NEW", kAccessDenied, {{"OLD", "a"}}, Trace{"renameat2", "link", "unlink", "unlink"}},
    {"plain_path", fallback(EINVAL, EPERM), {{"OLD", "a"}}, "OLD", "NEW", kSuccess, {{"NEW", "a"}}, kPlainPath},
    {"plain_path_refuses_existing_target", fallback(EINVAL, EPERM), {{"OLD", "a"}, {"NEW", "b"}}, "OLD", "NEW", kAccessDenied, {{"OLD", "a"}, {"NEW", "b"}}, kNoCalls},
    {"plain_path_refuses_target_in_other_case", fallback(EINVAL, EPERM), {{"OLD", "a"}, {"nEw", "b"}}, "OLD", "NEW", kAccessDenied, {{"OLD", "a"}, {"nEw", "b"}}, kNoCalls},
    {"other_link_failure_reported", fallback(EINVAL, EIO), {{"OLD", "a"}}, "OLD", "NEW", kGeneralFailure, {{"OLD", "a"}}, Trace{"renameat2", "link"}},
    {"other_renameat2_failure_reported", fallback(EROFS), {{"OLD", "a"}}, "OLD", "NEW", kWriteProtected, {{"OLD", "a"}}, kNoReplace},
};

class Rename : public HostTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(Rename, NeverReplacesAFile) {
  const RenameCase& c = GetParam();
  make_files(c.before);
  calls = c.setup;
  swap_rename_calls();
  EXPECT_EQ(rename_file(c.old_name, c.new_name), c.expected);
  EXPECT_EQ(files_here(), c.after);
  EXPECT_EQ(calls.trace, c.trace);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rename, ::testing::ValuesIn(kRenameCases), CaseName());

// --- names in any case -----------------------------------------------------

enum class Open { reading, update, create };

Code open_by(Open how, const char* name, HostHandle* handle) {
  switch (how) {
    case Open::reading:
      return linux_host.open_for_reading(name, handle);
    case Open::update:
      return linux_host.open_for_update(name, handle);
    case Open::create:
      return linux_host.create(name, handle);
  }
  return kFileNotSetUp;
}

std::string read_through_host(HostHandle handle) {
  std::string bytes;
  unsigned char buffer[64];
  unsigned moved = 0;
  while (linux_host.read(handle, buffer, sizeof buffer, &moved) == kSuccess && moved > 0) {
    bytes.append(reinterpret_cast<const char*>(buffer), moved);
  }
  return bytes;
}

struct NameCase {
  const char* name;
  Files before;
  Open how;
  const char* file_name;
  Code expected;
  std::string content;  // read through the opened file
  Files after;
};

// Names in any case on a real directory, and, beyond the contract's cases,
// several names that differ only in case side by side.
const NameCase kNameCases[] = {
    {"reading_finds_mixed_case", {{"Pv_121.Dat", "v"}}, Open::reading, "PV_121.DAT", kSuccess, "v", {{"Pv_121.Dat", "v"}}},
    {"update_finds_lower_case", {{"palvorin.dat", "v"}}, Open::update, "PALVORIN.DAT", kSuccess, "v", {{"palvorin.dat", "v"}}},
    {"exact_match_wins", {{"PV.DAT", "exact"}, {"pv.dat", "variant"}}, Open::reading, "PV.DAT", kSuccess, "exact", {{"PV.DAT", "exact"}, {"pv.dat", "variant"}}},
    {"exact_lower_case_match_wins", {{"PV.DAT", "upper"}, {"pv.dat", "lower"}}, Open::update, "pv.dat", kSuccess, "lower", {{"PV.DAT", "upper"}, {"pv.dat", "lower"}}},
    {"same_variant_in_every_run", {{"pv.dat", "lower"}, {"Pv.Dat", "mixed"}, {"pV.dAT", "other"}}, Open::reading, "PV.DAT", kSuccess, "mixed", {{"pv.dat", "lower"}, {"Pv.Dat", "mixed"}, {"pV.dAT", "other"}}},
    {"create_uses_the_exact_name", {{"palvorin.ini", "v"}}, Open::create, "PALVORIN.INI", kSuccess, "", {{"palvorin.ini", "v"}, {"PALVORIN.INI", ""}}},
    {"create_empties_the_exact_name", {{"PALVORIN.INI", "old"}, {"palvorin.ini", "v"}}, Open::create, "PALVORIN.INI", kSuccess, "", {{"palvorin.ini", "v"}, {"PALVORIN.INI", ""}}},
};

class Names : public HostTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, AreFoundInAnyCaseAsUnderDos) {
  const NameCase& c = GetParam();
  make_files(c.before);
  HostHandle handle = -1;
  ASSERT_EQ(open_by(c.how, c.file_name, &handle), c.expected);
  if (c.expected == kSuccess) {
    EXPECT_EQ(read_through_host(handle), c.content);
    EXPECT_EQ(linux_host.close(handle), kSuccess);
  }
  EXPECT_EQ(files_here(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, Names, ::testing::ValuesIn(kNameCases), CaseName());

// --- permissions of created files -----------------------------------------

struct ModeCase {
  const char* name;
  mode_t umask;
  mode_t mode;
};

const ModeCase kModeCases[] = {
    {"umask_022", 022, 0644},
    {"umask_077", 077, 0600},
    {"umask_002", 002, 0664},
    {"umask_000", 0, 0666},
};

class CreatedMode : public HostTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CreatedMode, Is0666LessTheUmask) {
  umask(GetParam().umask);
  HostHandle handle = -1;
  ASSERT_EQ(linux_host.create("NEW.DAT", &handle), kSuccess);
  EXPECT_EQ(linux_host.close(handle), kSuccess);
  struct stat status {};
  ASSERT_EQ(stat("NEW.DAT", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, CreatedMode, ::testing::ValuesIn(kModeCases), CaseName());

// --- errno codes -----------------------------------------------------------

struct ErrnoCase {
  const char* name;
  int error;
  LinuxRequest request;
  int code;
};

// The numbers are the ones users are told (README, the manual pages), written
// out rather than named, so that a wrong constant cannot pass.
const ErrnoCase kErrnoCases[] = {
    {"enoent", ENOENT, LinuxRequest::name, 2},
    {"enotdir", ENOTDIR, LinuxRequest::name, 3},
    {"enametoolong", ENAMETOOLONG, LinuxRequest::name, 3},
    {"eloop", ELOOP, LinuxRequest::name, 3},
    {"emfile", EMFILE, LinuxRequest::name, 4},
    {"enfile", ENFILE, LinuxRequest::name, 4},
    {"eacces", EACCES, LinuxRequest::name, 5},
    {"eperm", EPERM, LinuxRequest::name, 5},
    {"eisdir", EISDIR, LinuxRequest::name, 5},
    {"eexist", EEXIST, LinuxRequest::name, 5},
    {"ebadf_on_write", EBADF, LinuxRequest::write, 5},
    {"enospc_on_write", ENOSPC, LinuxRequest::write, 101},
    {"enospc_on_name", ENOSPC, LinuxRequest::name, 5},
    {"edquot_on_write", EDQUOT, LinuxRequest::write, 101},
    {"edquot_on_name", EDQUOT, LinuxRequest::name, 5},
    {"efbig_on_write", EFBIG, LinuxRequest::write, 101},
    {"efbig_on_name", EFBIG, LinuxRequest::name, 5},
    {"exdev", EXDEV, LinuxRequest::name, 17},
    {"erofs_write_protected", EROFS, LinuxRequest::name, 150},
    {"enxio_drive_not_ready", ENXIO, LinuxRequest::name, 152},
    {"enodev_drive_not_ready", ENODEV, LinuxRequest::name, 152},
    {"enomedium_drive_not_ready", ENOMEDIUM, LinuxRequest::name, 152},
    {"eio_on_read_general_failure", EIO, LinuxRequest::read, 162},
    {"eio_on_write_general_failure", EIO, LinuxRequest::write, 162},
};

class ErrnoCode : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoCode, MapsToTheDosCode) {
  EXPECT_EQ(static_cast<int>(code_for_errno(GetParam().error, GetParam().request)), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrnoCode, ::testing::ValuesIn(kErrnoCases), CaseName());

// --- interrupted and partial system calls ---------------------------------

bool interrupted = false;

// Fails the first call that asks with EINTR.
bool interrupt_once() {
  if (interrupted) return false;
  interrupted = true;
  errno = EINTR;
  return true;
}

struct InterruptCase {
  const char* name;
  void (*swap)();
};

const InterruptCase kInterruptCases[] = {
    {"open", [] { linux_system_calls.open = [](const char* n, int f, mode_t m) { return interrupt_once() ? -1 : real_calls.open(n, f, m); }; }},
    {"read", [] { linux_system_calls.read = [](int fd, void* b, size_t c) { return interrupt_once() ? -1 : real_calls.read(fd, b, c); }; }},
    {"write", [] { linux_system_calls.write = [](int fd, const void* b, size_t c) { return interrupt_once() ? -1 : real_calls.write(fd, b, c); }; }},
    {"renameat2", [] { linux_system_calls.renameat2 = [](int od, const char* o, int nd, const char* n, unsigned f) { return interrupt_once() ? -1 : real_calls.renameat2(od, o, nd, n, f); }; }},
};

class Interrupted : public HostTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(Interrupted, CallIsRepeated) {
  interrupted = false;
  GetParam().swap();
  TextFile file{};
  ASSERT_EQ(file.create_for_writing("A.TXT"), kSuccess);
  ASSERT_EQ(file.write_line({"hello"}), kSuccess);
  ASSERT_EQ(file.close(), kSuccess);
  ASSERT_EQ(rename_file("A.TXT", "B.TXT"), kSuccess);
  ASSERT_EQ(file.open_for_reading("B.TXT"), kSuccess);
  String255 line{};
  EXPECT_EQ(file.read_line(line), kSuccess);
  EXPECT_EQ(text_of(line), "hello");
  EXPECT_EQ(file.close(), kSuccess);
  EXPECT_TRUE(interrupted);
}

INSTANTIATE_TEST_SUITE_P(Cases, Interrupted, ::testing::ValuesIn(kInterruptCases), CaseName());

struct Writes {
  size_t limit;  // bytes a write call takes at most
  int error;     // or it fails with this errno
} writes;

struct WriteCase {
  const char* name;
  Writes writes;
  Code expected;
  std::string on_disk;  // after close
};

const std::string kLine = std::string(298, 'w') + "\r\n";

const WriteCase kWriteCases[] = {
    {"partial_writes_continued", {7, 0}, kSuccess, kLine},
    {"one_byte_at_a_time", {1, 0}, kSuccess, kLine},
    {"nothing_written_is_a_full_disk", {0, 0}, kDiskWriteShort, ""},
    {"no_space", {0, ENOSPC}, kDiskWriteShort, ""},
    {"device_failure", {0, EIO}, kGeneralFailure, ""},
};

class HostWrite : public HostTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(HostWrite, WritesEverythingOrFails) {
  writes = GetParam().writes;
  linux_system_calls.write = [](int fd, const void* buffer, size_t count) {
    return writes.error ? fail_with(writes.error) : real_calls.write(fd, buffer, std::min(count, writes.limit));
  };
  TextFile file{};
  ASSERT_EQ(file.create_for_writing("OUT.TXT"), kSuccess);
  Code code = file.write_line({kLine.substr(0, 298).c_str()});
  if (code == kSuccess) code = file.close();
  EXPECT_EQ(code, GetParam().expected);
  if (code != kSuccess) file.close();
  EXPECT_EQ(read_file("OUT.TXT"), GetParam().on_disk);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostWrite, ::testing::ValuesIn(kWriteCases), CaseName());

// --- remove ----------------------------------------------------------------

// Which system call of a remove fails, and with what; the descriptors opened
// and closed meanwhile are counted.
enum class RemoveStep { none, open, fstat, unlink };

struct RemoveCalls {
  RemoveStep failing = RemoveStep::none;
  int error = 0;  // EINTR fails the call once
  int opened = 0;
  int closed = 0;
} remove_calls;

bool fails_in_remove(RemoveStep step) {
  if (remove_calls.failing != step) return false;
  if (remove_calls.error == EINTR) remove_calls.failing = RemoveStep::none;
  errno = remove_calls.error;
  return true;
}

void swap_remove_calls() {
  linux_system_calls.open = [](const char* name, int flags, mode_t mode) {
    if (fails_in_remove(RemoveStep::open)) return -1;
    int fd = real_calls.open(name, flags, mode);
    if (fd >= 0) ++remove_calls.opened;
    return fd;
  };
  linux_system_calls.fstat = [](int fd, struct stat* status) {
    return fails_in_remove(RemoveStep::fstat) ? -1 : real_calls.fstat(fd, status);
  };
  linux_system_calls.close = [](int fd) {
    ++remove_calls.closed;
    return real_calls.close(fd);
  };
  linux_system_calls.unlink = [](const char* name) {
    return fails_in_remove(RemoveStep::unlink) ? -1 : real_calls.unlink(name);
  };
}

struct RemoveCallCase {
  const char* name;
  RemoveStep failing;
  int error;
  Code code;  // kSuccess: the file is removed all the same
};

const RemoveCallCase kRemoveCallCases[] = {
    {"all_succeed", RemoveStep::none, 0, kSuccess},
    {"open_missing", RemoveStep::open, ENOENT, kFileNotFound},
    {"open_refused", RemoveStep::open, EACCES, kAccessDenied},
    {"open_too_many_files", RemoveStep::open, EMFILE, kTooManyOpenFiles},
    {"open_interrupted", RemoveStep::open, EINTR, kSuccess},
    {"fstat_device_failure", RemoveStep::fstat, EIO, kGeneralFailure},
    {"fstat_interrupted", RemoveStep::fstat, EINTR, kSuccess},
    {"unlink_write_protected", RemoveStep::unlink, EROFS, kWriteProtected},
    {"unlink_busy", RemoveStep::unlink, EBUSY, kAccessDenied},
    {"unlink_device_failure", RemoveStep::unlink, EIO, kGeneralFailure},
    {"unlink_interrupted", RemoveStep::unlink, EINTR, kSuccess},
};

class RemoveCall : public HostTest, public ::testing::WithParamInterface<RemoveCallCase> {};

// The file stays unless it is removed, and the descriptor the host opened to
// look at it is closed either way.
TEST_P(RemoveCall, GivesTheMappedCodeAndClosesWhatItOpened) {
  const RemoveCallCase& c = GetParam();
  make_files({{"PV_121.INI", "a"}, {"PV_121.DAT", "b"}});
  remove_calls = RemoveCalls{c.failing, c.error};
  swap_remove_calls();
  EXPECT_EQ(linux_host.remove("PV_121.INI"), c.code);
  Files kept{{"PV_121.INI", "a"}, {"PV_121.DAT", "b"}};
  if (c.code == kSuccess) kept.erase("PV_121.INI");
  EXPECT_EQ(files_here(), kept);
  EXPECT_EQ(remove_calls.closed, remove_calls.opened);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveCall, ::testing::ValuesIn(kRemoveCallCases), CaseName());

// A named pipe is looked at, not waited on (a writer may never come), and
// refused as no file; the alarm ends a remove that waits.
TEST_F(HostTest, RemoveRefusesANamedPipeWithoutWaiting) {
  ASSERT_EQ(mkfifo("PIPE", 0644), 0);
  alarm(10);
  EXPECT_EQ(linux_host.remove("PIPE"), kAccessDenied);
  alarm(0);
  struct stat status {};
  EXPECT_EQ(stat("PIPE", &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// --- the end of the process ------------------------------------------------

struct ExitCase {
  const char* name;
  int signal;  // raised after start; 0: none
  Code code;   // kSuccess: the normal end
  std::string output;
  int status;
};

const ExitCase kExitCases[] = {
    {"error_stop", 0, kFileNotFound, "Runtime error 002 at 0121:002A.\r\n", 2},
    {"normal_end", 0, kSuccess, "", 0},
    {"error_stop_after_ctrl_break", SIGQUIT, kFileNotFound, "", 255},
    {"normal_end_after_ctrl_break", SIGQUIT, kSuccess, "", 255},
    {"ctrl_c_ends_at_once", SIGINT, kFileNotFound, "", 255},
};

class ProcessEnd : public ::testing::TestWithParam<ExitCase> {};

// In a child process with its standard output in a pipe and no controlling
// terminal.
TEST_P(ProcessEnd, GivesTheOutputAndTheStatus) {
  const ExitCase& c = GetParam();
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    host = &linux_host;
    host->start();
    if (c.signal != 0) raise(c.signal);
    if (c.code == kSuccess) normal_end();
    error_stop(c.code, Place{0x0121, 0x002A});
  }
  close(pipe_ends[1]);
  std::string output;
  char buffer[64];
  ssize_t got;
  while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.status);
  EXPECT_EQ(output, c.output);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessEnd, ::testing::ValuesIn(kExitCases), CaseName());

// A closed standard descriptor gets /dev/null at the start; where none can be
// opened the program ends at once, with the code of the failure.
TEST(Start, WithoutADescriptorForStandardOutputEndsWithTheCode) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(STDOUT_FILENO);
    linux_system_calls.open = [](const char*, int, mode_t) {
      errno = EMFILE;
      return -1;
    };
    linux_host.start();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
}

}  // namespace

// The contract's tests (host_contract_test.cpp) on the Linux host, on real
// files. It refuses a change to a read-only file itself, even to root.
namespace host_contract {
const HostUnderTest& host_under_test() {
  static const HostUnderTest kLinux{&linux_host,       fresh_directory_on_disk, leave_directory_on_disk,
                                    put_file_on_disk, put_directory_on_disk,   files_on_disk,
                                    [] { return true; },      true};
  return kLinux;
}
}  // namespace host_contract
