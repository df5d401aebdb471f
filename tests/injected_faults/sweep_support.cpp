#include "sweep_support.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host.h"
#include "host_linux.h"
#include "palvorin_upgrade.h"
#include "recovery.h"
#include "run_state.h"
#include "upgrade121.h"
#include "upgradeold.h"

namespace sweep {

const char* name_of(SystemCall call) {
  static const char* const kNames[] = {"open",      "open(O_CREAT)", "open(O_DIRECTORY)", "read",  "write",
                                       "lseek",     "close",         "fstat",             "ftruncate", "renameat2",
                                       "link",      "unlink",        "rename",            "getdents64"};
  return kNames[static_cast<int>(call)];
}

// The stages follow the run: what the disk holds once each rename, create or
// close that changes it has succeeded.
const Program kUpgrade121 = {
    .name = "upgrade121",
    .run = run_upgrade121,
    .settings_backup = "PV_121.INI",
    .phone_book_backup = "PV_121.DAT",
    .byte_file = "PV_121.DAT",
    .slots_by_part = true,
    .written_lines = LineKinds::by_key,
    .stages =
        {
            {HostCall::rename, nullptr,
             {{"PALVORIN.INI", Holds::original_settings}, {"PALVORIN.DAT", Holds::original_phone_book}}},
            {HostCall::rename, "PALVORIN.INI",
             {{"PV_121.INI", Holds::original_settings}, {"PALVORIN.DAT", Holds::original_phone_book}}},
            {HostCall::rename, "PALVORIN.DAT",
             {{"PV_121.INI", Holds::original_settings}, {"PV_121.DAT", Holds::original_phone_book}}},
            {HostCall::create, "PALVORIN.INI",
             {{"PV_121.INI", Holds::original_settings},
              {"PV_121.DAT", Holds::original_phone_book},
              {"PALVORIN.INI", Holds::written_text}}},
        },
};

const Program kUpgradeOld = {
    .name = "upgradeold",
    .run = run_upgradeold,
    .settings_backup = "PV_OLD.INI",
    .phone_book_backup = "PV_OLD.DAT",
    .byte_file = "PALVORIN.DAT",
    .slots_by_part = false,
    .written_lines = LineKinds::by_number,
    .stages =
        {
            {HostCall::rename, nullptr,
             {{"PALVORIN.INI", Holds::original_settings}, {"PALVORIN.DAT", Holds::original_phone_book}}},
            {HostCall::rename, "PALVORIN.INI",
             {{"PV_OLD.INI", Holds::original_settings}, {"PALVORIN.DAT", Holds::original_phone_book}}},
            {HostCall::create, "PALVORIN.INI",
             {{"PV_OLD.INI", Holds::original_settings},
              {"PALVORIN.DAT", Holds::original_phone_book},
              {"PALVORIN.INI", Holds::written_text}}},
            // The settings are finished before the phone book is touched.
            {HostCall::close, "PALVORIN.INI",
             {{"PV_OLD.INI", Holds::original_settings},
              {"PALVORIN.DAT", Holds::original_phone_book},
              {"PALVORIN.INI", Holds::complete}}},
            {HostCall::rename, "PALVORIN.DAT",
             {{"PV_OLD.INI", Holds::original_settings},
              {"PV_OLD.DAT", Holds::original_phone_book},
              {"PALVORIN.INI", Holds::complete}}},
            {HostCall::create, "PALVORIN.DAT",
             {{"PV_OLD.INI", Holds::original_settings},
              {"PV_OLD.DAT", Holds::original_phone_book},
              {"PALVORIN.INI", Holds::complete},
              {"PALVORIN.DAT", Holds::written_bytes}}},
        },
};

void run_palvorin_upgrade_without_arguments() { run_palvorin_upgrade(0, nullptr); }

const Program kPalvorinUpgrade = {
    .name = "palvorin-upgrade",
    .run = run_palvorin_upgrade_without_arguments,
    .settings_backup = "",
    .phone_book_backup = "",
    .byte_file = "",
    .slots_by_part = false,
    .written_lines = LineKinds::by_key,
    .stages = {},
};

namespace {

constexpr uint32_t kBlockSize = 128;
constexpr uint32_t kSlotSize = 30;
constexpr int kChildFailed = 250;  // the child could not set up the run
constexpr int kSignalled = 1000;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// ---- Inputs ----

std::string sample(const char* layout, const char* name) {
  return read_file(std::string(SAMPLES_DIR) + "/" + layout + "/" + name);
}

std::string crlf_lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A number in a 14-character zone: the sign place, the digits, spaces.
std::string zones(std::initializer_list<const char*> numbers) {
  std::string line;
  for (const char* number : numbers) {
    std::string zone = number;
    line += zone + std::string(14 - zone.size(), ' ');
  }
  return line;
}

// Text of a given length made of a repeated phrase.
std::string filled(const std::string& phrase, size_t length) {
  std::string text;
  while (text.size() < length) text += phrase;
  return text.substr(0, length);
}

// The name or number of slot s, exactly 28 characters.
std::string slot_text(unsigned slot) {
  char text[32];
  if (slot % 2 == 0) {
    snprintf(text, sizeof text, "Entry %u Tietokonekerho Oy", slot / 2);
  } else {
    snprintf(text, sizeof text, "+358 9 %03u %04u ext. 55", 100 + slot, 1000 + 7 * slot);
  }
  return filled(text, 28);
}

InputSet long_121_input() {
  std::string phone_book;
  for (unsigned slot = 0; slot < 20; ++slot) {
    std::string text = slot_text(slot);
    phone_book += std::string{static_cast<char>(text.size()), '\0'} + text;
  }
  return {"long",
          crlf_lines({zones({" 0", " 1", "-1", "-1", " 3", "-1", " 1"}), " 45            5 ",
                      filled("AT&F E0 V1 X4 &C1 &D2 S7=60 ", 300), "ATH0", "ATDT",
                      filled("ATM1 L2 ", 200), "; lines after the sixth are not read", "ATZ"}),
          phone_book};
}

InputSet long_old_input() {
  std::string phone_book;
  for (unsigned line = 0; line < 24; ++line) phone_book += slot_text(line) + " and more" + "\r\n";
  return {"long",
          crlf_lines({zones({" 0", " 1", "-1", " 2", "-1"}) + filled(" 7 ", 300), " 60            9 ",
                      "AT&F", "ATH0"}),
          phone_book};
}

// ---- The child: the host table wrapped, and a system-call table that counts,
// records and fails ----

struct OpenFile {
  std::string name;
  uint32_t position = 0;
};

struct Child {
  Fault fault;
  Trace* trace = nullptr;
  RenameSupport rename_support = RenameSupport::no_replace;
  int system_calls = 0;
  int current_host_call = -1;
  bool disk_full = false;  // after a short write, every write fails
  std::map<HostHandle, uint32_t> host_positions;
  std::map<int, OpenFile> system_files;
  LinuxSystemCalls real{};
};

Child child;  // used in the forked child only

void copy_name(char (&to)[kNameSize], const std::string& name) { snprintf(to, sizeof to, "%s", name.c_str()); }

// Before each host call: the system calls it makes are its own from here on,
// and a Ctrl-C may come.
void before_host_call(const HostWrapper::Call& call) {
  child.current_host_call = static_cast<int>(call.number) - 1;
  if (child.fault.level == Fault::Level::interrupt && child.fault.index == child.current_host_call) _exit(255);
}

// After each host call: its record in the trace, with the file position it
// began at, which the calls on its handle move.
void after_host_call(const HostWrapper::Call& call) {
  uint32_t at = 0;
  switch (call.kind) {
    case HostCall::open_for_reading:
    case HostCall::open_for_update:
    case HostCall::create:
      if (call.code == kSuccess) child.host_positions[call.handle] = 0;
      break;
    case HostCall::read:
    case HostCall::write:
      at = child.host_positions[call.handle];
      child.host_positions[call.handle] += call.moved;
      break;
    case HostCall::seek:
      at = call.count;
      if (call.code == kSuccess) child.host_positions[call.handle] = call.count;
      break;
    case HostCall::close:
      at = child.host_positions[call.handle];
      child.host_positions.erase(call.handle);
      break;
    case HostCall::rename:
    case HostCall::remove:
      break;
  }
  int index = child.current_host_call;
  if (child.trace == nullptr || index >= Trace::kCapacity) return;
  HostCallRecord& record = child.trace->host[index];
  record = HostCallRecord{call.kind, {}, at, call.count, 0};
  if (call.kind == HostCall::seek) record.count = 0;
  if (call.kind == HostCall::write && call.moved > 0) record.end = at + call.moved;
  copy_name(record.file, call.name);
  child.trace->host_count = index + 1;
}

enum class Action : unsigned char { go, fail, short_write };

struct SystemCallStart {
  Action action;
  SystemCallRecord* record;
};

// Counts a system call and records it; a failing call has errno set.
SystemCallStart begin_system_call(SystemCall call, const std::string& file, uint32_t position, size_t count) {
  int index = child.system_calls++;
  SystemCallRecord* record = nullptr;
  if (child.trace != nullptr && index < Trace::kCapacity) {
    record = &child.trace->system[index];
    *record = SystemCallRecord{call, child.current_host_call, {}, position, static_cast<uint32_t>(count), 0};
    copy_name(record->file, file);
    child.trace->system_count = index + 1;
  }
  const Fault& fault = child.fault;
  if (call == SystemCall::write && child.disk_full) {
    errno = ENOSPC;
    return {Action::fail, record};
  }
  if (fault.level != Fault::Level::system || fault.index != index) return {Action::go, record};
  if (fault.short_write) return {Action::short_write, record};
  errno = fault.error;
  return {Action::fail, record};
}

// Runs a real call, keeping its errno across the bookkeeping after it.
template <typename Call, typename After>
auto keeping_errno(Call call, After after) {
  auto result = call();
  int error = errno;
  after(result);
  errno = error;
  return result;
}

int sys_open(const char* name, int flags, mode_t mode) {
  SystemCall call = (flags & O_CREAT) != 0       ? SystemCall::open_create
                    : (flags & O_DIRECTORY) != 0 ? SystemCall::open_directory
                                                 : SystemCall::open_existing;
  if (begin_system_call(call, name, 0, 0).action == Action::fail) return -1;
  return keeping_errno([&] { return child.real.open(name, flags, mode); },
                       [&](int fd) {
                         if (fd >= 0) child.system_files[fd] = {name, 0};
                       });
}

ssize_t sys_read(int fd, void* buffer, size_t count) {
  OpenFile& file = child.system_files[fd];
  if (begin_system_call(SystemCall::read, file.name, file.position, count).action == Action::fail) return -1;
  return keeping_errno([&] { return child.real.read(fd, buffer, count); },
                       [&](ssize_t result) {
                         if (result > 0) file.position += static_cast<uint32_t>(result);
                       });
}

ssize_t sys_write(int fd, const void* buffer, size_t count) {
  OpenFile& file = child.system_files[fd];
  SystemCallStart start = begin_system_call(SystemCall::write, file.name, file.position, count);
  if (start.action == Action::fail) return -1;
  if (start.action == Action::short_write) {
    count /= 2;
    child.disk_full = true;
  }
  return keeping_errno([&] { return child.real.write(fd, buffer, count); },
                       [&](ssize_t result) {
                         if (result <= 0) return;
                         file.position += static_cast<uint32_t>(result);
                         if (start.record != nullptr) start.record->end = file.position;
                       });
}

off_t sys_lseek(int fd, off_t offset, int whence) {
  OpenFile& file = child.system_files[fd];
  if (begin_system_call(SystemCall::lseek, file.name, static_cast<uint32_t>(offset), 0).action == Action::fail) {
    return -1;
  }
  return keeping_errno([&] { return child.real.lseek(fd, offset, whence); },
                       [&](off_t result) {
                         if (result >= 0) file.position = static_cast<uint32_t>(result);
                       });
}

// A close that fails has closed the descriptor all the same.
int sys_close(int fd) {
  OpenFile file = child.system_files[fd];
  child.system_files.erase(fd);
  SystemCallStart start = begin_system_call(SystemCall::close, file.name, file.position, 0);
  int error = errno;
  int result = child.real.close(fd);
  if (start.action != Action::fail) return result;
  errno = error;
  return -1;
}

int sys_fstat(int fd, struct stat* status) {
  if (begin_system_call(SystemCall::fstat, child.system_files[fd].name, 0, 0).action == Action::fail) return -1;
  return child.real.fstat(fd, status);
}

int sys_ftruncate(int fd, off_t length) {
  OpenFile& file = child.system_files[fd];
  if (begin_system_call(SystemCall::ftruncate, file.name, file.position, 0).action == Action::fail) return -1;
  return child.real.ftruncate(fd, length);
}

int sys_renameat2(int old_dir, const char* old_name, int new_dir, const char* new_name, unsigned flags) {
  if (begin_system_call(SystemCall::renameat2, old_name, 0, 0).action == Action::fail) return -1;
  if (child.rename_support != RenameSupport::no_replace) {
    errno = EINVAL;  // a file system that cannot rename without replacing
    return -1;
  }
  return child.real.renameat2(old_dir, old_name, new_dir, new_name, flags);
}

int sys_link(const char* old_name, const char* new_name) {
  if (begin_system_call(SystemCall::link, old_name, 0, 0).action == Action::fail) return -1;
  if (child.rename_support == RenameSupport::plain_only) {
    errno = EPERM;  // a file system without hard links
    return -1;
  }
  return child.real.link(old_name, new_name);
}

int sys_unlink(const char* name) {
  if (begin_system_call(SystemCall::unlink, name, 0, 0).action == Action::fail) return -1;
  return child.real.unlink(name);
}

int sys_rename(const char* old_name, const char* new_name) {
  if (begin_system_call(SystemCall::rename, old_name, 0, 0).action == Action::fail) return -1;
  return child.real.rename(old_name, new_name);
}

long sys_getdents64(int fd, void* buffer, size_t size) {
  if (begin_system_call(SystemCall::getdents64, child.system_files[fd].name, 0, size).action == Action::fail) {
    return -1;
  }
  return child.real.getdents64(fd, buffer, size);
}

[[noreturn]] void run_child(const SweepCase& sweep_case, const Fault& fault, Trace* trace,
                            const std::string& directory, const std::string& output_path) {
  alarm(10);  // a run that hangs ends as a signal
  int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (output < 0 || dup2(output, STDOUT_FILENO) < 0 || chdir(directory.c_str()) != 0) _exit(kChildFailed);
  close(output);

  child.fault = fault;
  child.trace = trace;
  child.rename_support = sweep_case.rename_support;
  child.real = linux_system_calls;
  linux_system_calls = LinuxSystemCalls{
      .open = sys_open,
      .read = sys_read,
      .write = sys_write,
      .lseek = sys_lseek,
      .close = sys_close,
      .fstat = sys_fstat,
      .ftruncate = sys_ftruncate,
      .renameat2 = sys_renameat2,
      .link = sys_link,
      .unlink = sys_unlink,
      .rename = sys_rename,
      .getdents64 = sys_getdents64,
      .poll = child.real.poll,
  };
  static HostWrapper wrapper(linux_host);
  if (fault.level == Fault::Level::host) wrapper.fail_call(static_cast<unsigned>(fault.index) + 1, static_cast<Code>(fault.code));
  wrapper.before_call = before_host_call;
  wrapper.after_call = after_host_call;
  host = &wrapper.table();

  start_run();
  sweep_case.program->run();
  _exit(kChildFailed);  // never reached: a run ends the process
}

// ---- The parent: disks and stop messages ----

Disk read_disk(const std::string& directory) {
  Disk disk;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    disk[name] = entry.is_regular_file() ? read_file(entry.path().string()) : "<not a plain file>";
  }
  return disk;
}

struct Stop {
  int code;
  std::string place;
};

// "Runtime error NNN at SSSS:OOOO." CR LF, 33 bytes: d stands for a decimal
// digit and h for an uppercase hexadecimal one.
std::optional<Stop> parse_stop(const std::string& output) {
  const std::string kForm = "Runtime error ddd at hhhh:hhhh.\r\n";
  if (output.size() != kForm.size()) return std::nullopt;
  for (size_t i = 0; i < kForm.size(); ++i) {
    char c = output[i];
    bool decimal = c >= '0' && c <= '9';
    bool fits = kForm[i] == 'd' ? decimal : kForm[i] == 'h' ? decimal || (c >= 'A' && c <= 'F') : c == kForm[i];
    if (!fits) return std::nullopt;
  }
  return Stop{std::stoi(output.substr(14, 3)), output.substr(21, 9)};
}

std::string printable(const std::string& bytes) {
  std::string text;
  for (char byte : bytes) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (c >= 32 && c < 127 && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escape[8];
      snprintf(escape, sizeof escape, "\\x%02X", c);
      text += escape;
    }
  }
  return text;
}

bool holds(const Disk& disk, const std::string& name, const std::string& bytes) {
  auto file = disk.find(name);
  return file != disk.end() && file->second == bytes;
}

}  // namespace

std::string difference(const Disk& expected, const Disk& actual) {
  std::ostringstream out;
  for (const auto& [name, bytes] : expected) {
    auto file = actual.find(name);
    if (file == actual.end()) {
      out << name << " is missing; ";
    } else if (file->second != bytes) {
      size_t at = 0;
      while (at < bytes.size() && at < file->second.size() && bytes[at] == file->second[at]) ++at;
      out << name << " holds " << file->second.size() << " bytes where " << bytes.size()
          << " were expected, first difference at byte " << at << "; ";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (expected.count(name) == 0) out << name << " (" << bytes.size() << " bytes) should not be there; ";
  }
  return out.str();
}

Disk input_disk(const InputSet& input) {
  Disk disk = input.others;
  if (!input.without_settings) disk["PALVORIN.INI"] = input.settings;
  if (!input.without_phone_book) disk["PALVORIN.DAT"] = input.phone_book;
  return disk;
}

std::string case_name(const SweepCase& sweep_case) {
  static const char* const kSupport[] = {"", "_links_only", "_plain_rename_only"};
  return std::string(sweep_case.program->name) + "_" + sweep_case.input.name +
         kSupport[static_cast<int>(sweep_case.rename_support)];
}

// A test's name takes letters, digits and underscores only.
std::string test_name(const testing::TestParamInfo<SweepCase>& info) {
  std::string name = case_name(info.param);
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
}

void PrintTo(const SweepCase& sweep_case, std::ostream* out) { *out << case_name(sweep_case); }

std::vector<SweepCase> cases_for(RenameSupport rename_support, bool long_inputs) {
  std::vector<SweepCase> cases = {
      {&kUpgrade121, {"sample", sample("121", "PALVORIN.INI"), sample("121", "PALVORIN.DAT")}, rename_support},
      {&kUpgradeOld, {"sample", sample("old", "PALVORIN.INI"), sample("old", "PALVORIN.DAT")}, rename_support},
  };
  if (long_inputs) {
    cases.push_back({&kUpgrade121, long_121_input(), rename_support});
    cases.push_back({&kUpgradeOld, long_old_input(), rename_support});
  }
  return cases;
}

const std::map<SystemCall, std::vector<int>>& failures_by_call() {
  static const std::map<SystemCall, std::vector<int>> kFailures = {
      {SystemCall::open_existing, {ENOENT, EACCES, EMFILE, EIO, EINTR}},
      {SystemCall::open_create, {ENOENT, EACCES, EMFILE, ENOSPC, EDQUOT, EROFS, EIO, EINTR}},
      {SystemCall::open_directory, {ENOENT, EACCES, EMFILE, EIO, EINTR}},
      {SystemCall::read, {EIO, EINTR}},
      {SystemCall::write, {ENOSPC, EDQUOT, EFBIG, EIO, kShortWrite, EINTR}},
      {SystemCall::lseek, {EINTR}},
      {SystemCall::close, {EIO, EINTR}},
      {SystemCall::fstat, {EINTR}},
      {SystemCall::ftruncate, {EIO, EINTR}},
      {SystemCall::renameat2, {ENOENT, EACCES, ENOSPC, EDQUOT, EROFS, EIO, EINTR}},
      {SystemCall::link, {ENOENT, EACCES, ENOSPC, EDQUOT, EROFS, EIO, EINTR}},
      {SystemCall::unlink, {EACCES, EROFS, EIO, EINTR}},
      {SystemCall::rename, {ENOENT, EACCES, ENOSPC, EDQUOT, EROFS, EIO, EINTR}},
      {SystemCall::getdents64, {EIO, EINTR}},
  };
  return kFailures;
}

// ---- Workspace ----

Workspace::Workspace() {
  std::string pattern = (std::filesystem::temp_directory_path() / "upgrade-sweep.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory";
    return;
  }
  root_ = pattern;
  run_directory_ = root_ + "/run";
  output_path_ = root_ + "/stdout";
  std::filesystem::create_directory(run_directory_);
}

Workspace::~Workspace() {
  if (!root_.empty()) std::filesystem::remove_all(root_);
}

void Workspace::empty_run_directory() {
  for (const auto& entry : std::filesystem::directory_iterator(run_directory_)) {
    std::filesystem::remove_all(entry.path());
  }
}

Outcome Workspace::run(const SweepCase& sweep_case, const Fault& fault, Trace* trace) {
  return run_on(input_disk(sweep_case.input), sweep_case, fault, trace);
}

Outcome Workspace::run_on(const Disk& disk, const SweepCase& sweep_case, const Fault& fault, Trace* trace) {
  empty_run_directory();
  for (const auto& [name, bytes] : disk) write_file(run_directory_ + "/" + name, bytes);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) run_child(sweep_case, fault, trace, run_directory_, output_path_);
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalled + WTERMSIG(status);
  outcome.output = read_file(output_path_);
  outcome.disk = read_disk(run_directory_);
  return outcome;
}

// ---- SharedTrace ----

SharedTrace::SharedTrace() {
  void* shared = mmap(nullptr, sizeof(Trace), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  trace_ = shared == MAP_FAILED ? nullptr : static_cast<Trace*>(shared);
}

SharedTrace::~SharedTrace() {
  if (trace_ != nullptr) munmap(trace_, sizeof(Trace));
}

// ---- Sweep ----

namespace {

constexpr int kFailuresShown = 10;

}  // namespace

Sweep::Sweep(const SweepCase& sweep_case) : case_(sweep_case) {
  std::string error;
  recovery_table_ = read_recovery_table(readme(), case_.program->name, &error);
  EXPECT_EQ(error, "");
  trace_ = shared_trace_.get();
  if (trace_ == nullptr) {
    ADD_FAILURE() << "no shared memory for the trace";
    return;
  }
  Outcome clean = workspace_.run(case_, Fault{}, trace_);
  EXPECT_EQ(clean.status, 0) << printable(clean.output);
  EXPECT_EQ(clean.output, "");
  EXPECT_LT(trace_->system_count, Trace::kCapacity);
  clean_disk_ = clean.disk;
  Outcome converted = workspace_.run({&kPalvorinUpgrade, case_.input, case_.rename_support}, Fault{});
  EXPECT_EQ(converted.status, 0) << printable(converted.output);
  converted_disk_ = converted.disk;

  // The calls that begin the stages come in the order of the run.
  const std::vector<Stage>& stages = case_.program->stages;
  for (size_t i = 1; i < stages.size(); ++i) {
    int start = stage_starts_.empty() ? 0 : stage_starts_.back() + 1;
    while (start < trace_->host_count && !(trace_->host[start].call == stages[i].after &&
                                          std::string(trace_->host[start].file) == stages[i].file)) {
      ++start;
    }
    EXPECT_LT(start, trace_->host_count) << "no " << name_of(stages[i].after) << " " << stages[i].file
                                         << " after the calls of the stage before";
    stage_starts_.push_back(start);
  }
  EXPECT_EQ(difference(expected_disk(trace_->host_count, written_before_host_call(trace_->host_count)),
                       clean_disk_),
            "");
  // What the programs guarantee every host (common/host.h): a handle only
  // between its open and its close, and no read or write of 0 bytes.
  for (int i = 0; i < trace_->host_count; ++i) {
    const HostCallRecord& record = trace_->host[i];
    bool on_handle = record.call == HostCall::read || record.call == HostCall::write ||
                     record.call == HostCall::seek || record.call == HostCall::close;
    EXPECT_FALSE(on_handle && record.file[0] == '\0') << "host call " << i << " (" << name_of(record.call)
                                                      << ") on a handle that is not open";
    bool moves_bytes = record.call == HostCall::read || record.call == HostCall::write;
    EXPECT_FALSE(moves_bytes && record.count == 0) << "host call " << i << " (" << name_of(record.call) << " "
                                                   << record.file << ") asks for 0 bytes";
  }
  ready_ = !::testing::Test::HasFailure();
}

Sweep::~Sweep() {
  if (failed_cases_ > kFailuresShown) ADD_FAILURE() << failed_cases_ - kFailuresShown << " more failing cases";
}

std::map<std::string, uint32_t> Sweep::written_before_host_call(int host_call) const {
  std::map<std::string, uint32_t> written;
  for (int i = 0; i < host_call && i < trace_->host_count; ++i) {
    const HostCallRecord& record = trace_->host[i];
    if (record.call == HostCall::write) written[record.file] = std::max(written[record.file], record.end);
  }
  return written;
}

std::map<std::string, uint32_t> Sweep::written_before_system_call(int system_call) const {
  std::map<std::string, uint32_t> written;
  for (int i = 0; i < system_call && i < trace_->system_count; ++i) {
    const SystemCallRecord& record = trace_->system[i];
    if (record.call == SystemCall::write) written[record.file] = std::max(written[record.file], record.end);
  }
  return written;
}

// The stage whose call is the last to have succeeded before the failing one.
const Stage& Sweep::stage_at(int failing_host_call) const {
  size_t stage = 0;
  while (stage < stage_starts_.size() && stage_starts_[stage] < failing_host_call) ++stage;
  return case_.program->stages[stage];
}

Disk Sweep::expected_disk(int failing_host_call, const std::map<std::string, uint32_t>& written) const {
  Disk disk;
  for (const FileExpectation& file : stage_at(failing_host_call).files) {
    std::string& bytes = disk[file.name];
    auto clean = clean_disk_.find(file.name);
    std::string finished = clean == clean_disk_.end() ? "" : clean->second;
    auto count = written.find(file.name);
    switch (file.holds) {
      case Holds::original_settings:
        bytes = case_.input.settings;
        break;
      case Holds::original_phone_book:
        bytes = case_.input.phone_book;
        break;
      case Holds::written_text:
      case Holds::written_bytes:
        bytes = finished.substr(0, count == written.end() ? 0 : count->second);
        break;
      case Holds::complete:
        bytes = finished;
        break;
    }
  }
  return disk;
}

namespace {

// The line (counting from 1) that holds byte `offset` of a text: a CR ends a
// line, and an LF right after it belongs to that line's end.
int line_holding(const std::string& text, uint32_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] != '\r') continue;
    if (i + 1 < text.size() && text[i + 1] == '\n') {
      if (i + 1 == offset) break;
      ++i;
    }
    ++line;
  }
  return line;
}

// The text of line `number` (counting from 1) of a text with CR LF line ends.
std::string line_text(const std::string& text, int number) {
  size_t start = 0;
  for (int line = 1; line < number && start != std::string::npos; ++line) {
    start = text.find("\r\n", start);
    if (start != std::string::npos) start += 2;
  }
  if (start == std::string::npos) return "";
  return text.substr(start, text.find("\r\n", start) - start);
}

}  // namespace

// What a call does in terms of the run's steps, as far as the call itself
// shows it: two calls with different signatures belong to different steps and
// must stop at different places.
std::string Sweep::signature(int host_call) const {
  const HostCallRecord& record = trace_->host[host_call];
  std::string file = record.file;
  std::string call = std::string(name_of(record.call)) + " " + file;
  // In the phone book file, the length byte, the zero byte and the text of a
  // slot are each handled by checks of their own; in upgrade121 also the
  // name slots apart from the number slots.
  if (file == case_.program->byte_file && record.call != HostCall::close) {
    uint32_t in_slot = record.position % kSlotSize;
    std::string part = case_.program->slots_by_part ? (record.position / kSlotSize % 2 == 0 ? " name" : " number") : "";
    return call + part + (in_slot == 0 ? " length byte" : in_slot == 1 ? " zero byte" : " text");
  }
  // The settings backup is read line by line, each line by a step of its own
  // (line 2, by two).
  if (record.call == HostCall::read && file == case_.program->settings_backup) {
    return call + " line " + std::to_string(line_holding(case_.input.settings, record.position));
  }
  if (record.call == HostCall::write && clean_disk_.count(file) == 1 && file != case_.program->byte_file) {
    // A text file being written takes whole blocks from its lines, each from
    // the write of the line that fills it; the part block that is left is
    // written by the close.
    if (record.count % kBlockSize != 0) return "close " + file;
    const std::string& written = clean_disk_.at(file);
    int line = line_holding(written, record.position + record.count - 1);
    if (case_.program->written_lines == LineKinds::by_number) return call + " line " + std::to_string(line);
    std::string key = line_text(written, line);
    key = key.substr(0, key.find('='));
    while (!key.empty() && key.back() >= '0' && key.back() <= '9') key.pop_back();
    return call + " line \"" + key + "\"";
  }
  return call;
}

void Sweep::check_place(int host_call, const std::string& place, std::vector<std::string>& problems) {
  auto [known, first] = place_of_host_call_.emplace(host_call, place);
  if (!first && known->second != place) {
    problems.push_back("the same call stopped at " + known->second + " before and at " + place + " now");
  }
  std::string call = signature(host_call);
  auto [noted, new_place] = signature_of_place_.emplace(place, call);
  if (!new_place && noted->second != call) {
    problems.push_back("place " + place + " stands for both " + noted->second + " and " + call);
  }
}

void Sweep::check(const Outcome& outcome, const Expectation& expected, const std::string& what) {
  std::vector<std::string> problems;
  auto expect = [&](bool condition, const std::string& problem) {
    if (!condition) problems.push_back(problem);
  };
  if (expected.code == 0) {
    expect(outcome.status == 0, "exit status " + std::to_string(outcome.status) + " where the run should go on");
    expect(outcome.output.empty(), "output \"" + printable(outcome.output) + "\"");
    std::string changed = difference(clean_disk_, outcome.disk);
    expect(changed.empty(), "the files differ from a clean run's: " + changed);
  } else {
    expect(outcome.status == expected.code, "exit status " + std::to_string(outcome.status) + " instead of " +
                                                std::to_string(expected.code));
    std::optional<Stop> stop = parse_stop(outcome.output);
    if (expected.code == 255) {
      expect(outcome.output.empty(), "output \"" + printable(outcome.output) + "\" after Ctrl-C");
    } else {
      expect(stop.has_value(), "output \"" + printable(outcome.output) + "\" is not a stop message");
    }
    if (stop) {
      expect(stop->code == expected.code, "the message gives code " + std::to_string(stop->code));
      check_place(expected.failing_host_call, stop->place, problems);
    }
    // The promise: the user's files stand under their own or their backup names.
    expect(holds(outcome.disk, "PALVORIN.INI", case_.input.settings) ||
               holds(outcome.disk, case_.program->settings_backup, case_.input.settings),
           "the user's settings file is lost");
    expect(holds(outcome.disk, "PALVORIN.DAT", case_.input.phone_book) ||
               holds(outcome.disk, case_.program->phone_book_backup, case_.input.phone_book),
           "the user's phone book file is lost");
    // A new text file that was not closed holds whole blocks only, unless the
    // disk took part of one before it filled.
    for (const FileExpectation& file : stage_at(expected.failing_host_call).files) {
      if (file.holds != Holds::written_text || outcome.disk.count(file.name) == 0) continue;
      size_t size = outcome.disk.at(file.name).size();
      expect(expected.short_write || size % kBlockSize == 0 || size == clean_disk_.at(file.name).size(),
             std::string(file.name) + " holds a part block: " + std::to_string(size) + " bytes");
    }
    std::string changed = difference(expected_disk(expected.failing_host_call, expected.written), outcome.disk);
    expect(changed.empty(), "left on disk: " + changed);
    std::string recovery = check_recovery(recovery_table_, input_disk(case_.input), outcome);
    expect(recovery.empty(), "README's recovery: " + recovery);
    // Many stops leave the same files: each is picked up once.
    if (picked_up_.insert(outcome.disk).second) {
      Outcome picked_up =
          workspace_.run_on(outcome.disk, {&kPalvorinUpgrade, case_.input, case_.rename_support}, Fault{});
      expect(picked_up.status == 0, "palvorin-upgrade after it ends with " + std::to_string(picked_up.status) + ": " +
                                        printable(picked_up.output));
      std::string not_converted = difference(converted_disk_, picked_up.disk);
      expect(not_converted.empty(), "palvorin-upgrade after it leaves: " + not_converted);
    }
  }
  if (problems.empty()) return;
  if (++failed_cases_ > kFailuresShown) return;
  std::string account;
  for (const std::string& problem : problems) account += "\n  " + problem;
  ADD_FAILURE() << case_name(case_) << ", " << what << ":" << account;
}

}  // namespace sweep
