// The Linux host. Names are found as under DOS: opening and renaming also find
// a file whose name differs only in case, a rename refuses a new name that
// exists in any case, and files are created under the name as given. A file
// with no write permission bit is read-only for every user, root included.
// Ctrl-C is SIGINT and Ctrl-Break is SIGQUIT; the controlling terminal stands
// for the keyboard and the screen. Whatever became of standard output (closed,
// or a pipe whose reader has gone), the exit status is the run's own.

#include "host_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include "name_lookup.h"
#include "write_fully.h"

namespace {

// openat: a C library's open may add calls of its own (musl's sets
// close-on-exec again with fcntl).
int open_call(const char* name, int flags, mode_t mode) { return ::openat(AT_FDCWD, name, flags, mode); }

// Not every C library has a wrapper for these.
int renameat2_call(int old_dir, const char* old_name, int new_dir, const char* new_name, unsigned flags) {
  return static_cast<int>(syscall(SYS_renameat2, old_dir, old_name, new_dir, new_name, flags));
}

long getdents64_call(int fd, void* buffer, size_t size) { return syscall(SYS_getdents64, fd, buffer, size); }

// renameat2's flag, which not every C library's headers name.
constexpr unsigned kRenameNoReplace = 1;

}  // namespace

LinuxSystemCalls linux_system_calls = {
    .open = open_call,
    .read = ::read,
    .write = ::write,
    .lseek = ::lseek,
    .close = ::close,
    .fstat = ::fstat,
    .ftruncate = ::ftruncate,
    .renameat2 = renameat2_call,
    .link = ::link,
    .unlink = ::unlink,
    .rename = ::rename,
    .getdents64 = getdents64_call,
    .poll = ::poll,
};

Code code_for_errno(int error, LinuxRequest request) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EXDEV:
      return kNotSameDevice;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReady;
    case EIO:
      return kGeneralFailure;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return request == LinuxRequest::write ? kDiskWriteShort : kAccessDenied;
    default:  // EACCES, EPERM, EISDIR, EEXIST, EBADF, EBUSY and the like: refused
      return kAccessDenied;
  }
}

namespace {

LinuxSystemCalls& sys = linux_system_calls;

// Repeats a call that a signal interrupted.
template <typename Call>
auto retrying(Call call) {
  decltype(call()) result;
  do result = call();
  while (result < 0 && errno == EINTR);
  return result;
}

// What the current directory holds under one name (common/name_lookup.h).
NameLookup lookup_of(const char* name) {
  NameLookup lookup{};
  lookup.name = name;
  return lookup;
}

// A directory record of getdents64: the inode (8 bytes), the offset (8), the
// record's length (2), the type (1), then the name and its terminating zero.
constexpr size_t kRecordLengthAt = 16;
constexpr size_t kRecordNameAt = 19;

// Fills the lookups in one pass over the current directory. A directory that
// cannot be read leaves them empty, or with what was read before the failure.
void look_up(NameLookup* lookups, unsigned count) {
  for (unsigned i = 0; i < count; ++i) lookups[i] = lookup_of(lookups[i].name);
  int directory = retrying([&] { return sys.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (directory < 0) return;
  alignas(8) static unsigned char records[4096];
  long filled;
  while ((filled = retrying([&] { return sys.getdents64(directory, records, sizeof records); })) > 0) {
    for (size_t at = 0; at + kRecordNameAt < static_cast<size_t>(filled);) {
      uint16_t length;
      memcpy(&length, records + at + kRecordLengthAt, sizeof length);
      const char* name = reinterpret_cast<const char*>(records + at + kRecordNameAt);
      for (unsigned i = 0; i < count; ++i) lookups[i].consider(name);
      if (length == 0) break;
      at += length;
    }
  }
  sys.close(directory);
}

Code close_keeping_code(int fd, Code code) {
  sys.close(fd);
  return code;
}

// Takes an opened file, unless it is a directory or must be changed although
// it has no write permission bit.
Code accept_opened(int fd, bool changes_file, off_t* size, HostHandle* handle) {
  struct stat status;
  if (retrying([&] { return sys.fstat(fd, &status); }) != 0) {
    return close_keeping_code(fd, code_for_errno(errno, LinuxRequest::name));
  }
  if (S_ISDIR(status.st_mode) || (changes_file && (status.st_mode & 0222) == 0)) {
    return close_keeping_code(fd, kAccessDenied);
  }
  if (size != nullptr) *size = status.st_size;
  *handle = fd;
  return kSuccess;
}

Code open_existing(const char* name, int access, HostHandle* handle) {
  int flags = access | O_CLOEXEC | O_NOCTTY;
  int fd = retrying([&] { return sys.open(name, flags, 0); });
  int error = errno;
  if (fd < 0 && error == ENOENT) {
    NameLookup lookup = lookup_of(name);
    look_up(&lookup, 1);
    if (lookup.variant) {
      fd = retrying([&] { return sys.open(lookup.variant_name, flags, 0); });
      error = errno;
    }
  }
  if (fd < 0) return code_for_errno(error, LinuxRequest::name);
  return accept_opened(fd, access != O_RDONLY, nullptr, handle);
}

Code open_for_reading(const char* name, HostHandle* handle) { return open_existing(name, O_RDONLY, handle); }

Code open_for_update(const char* name, HostHandle* handle) { return open_existing(name, O_RDWR, handle); }

// A create that finds no file makes one, so a missing name there can only be a
// missing directory.
Code code_for_failed_create(int error) {
  return error == ENOENT ? kPathNotFound : code_for_errno(error, LinuxRequest::name);
}

Code create(const char* name, HostHandle* handle) {
  // A file made here is new, empty and open for reading and writing: there is
  // nothing to check.
  int fd = retrying([&] { return sys.open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666); });
  if (fd >= 0) {
    *handle = fd;
    return kSuccess;
  }
  if (errno != EEXIST) return code_for_failed_create(errno);
  // Not O_TRUNC: a read-only file must be refused before it is emptied.
  fd = retrying([&] { return sys.open(name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666); });
  if (fd < 0) return code_for_failed_create(errno);
  off_t size = 0;
  Code code = accept_opened(fd, true, &size, handle);
  if (code == kSuccess && size > 0 && retrying([&] { return sys.ftruncate(fd, 0); }) != 0) {
    code = close_keeping_code(fd, code_for_errno(errno, LinuxRequest::write));
  }
  return code;
}

Code read(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved) {
  ssize_t result = retrying([&] { return sys.read(static_cast<int>(handle), buffer, count); });
  *moved = result > 0 ? static_cast<unsigned>(result) : 0;
  return result < 0 ? code_for_errno(errno, LinuxRequest::read) : kSuccess;
}

// One write(2); a partial write, which a signal may cause, is asked on by
// write_fully, and a full disk then reports itself.
Code write_request(HostHandle handle, const unsigned char* bytes, unsigned count, unsigned* moved) {
  ssize_t result = retrying([&] { return sys.write(static_cast<int>(handle), bytes, count); });
  *moved = result > 0 ? static_cast<unsigned>(result) : 0;
  return result < 0 ? code_for_errno(errno, LinuxRequest::write) : kSuccess;
}

Code write(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
  return write_fully(write_request, handle, buffer, count, moved);
}

Code seek(HostHandle handle, uint32_t offset) {
  off_t result = retrying([&] { return sys.lseek(static_cast<int>(handle), static_cast<off_t>(offset), SEEK_SET); });
  return result < 0 ? code_for_errno(errno, LinuxRequest::read) : kSuccess;
}

// Not retried: after EINTR the descriptor is closed already, so the file is.
Code close(HostHandle handle) {
  if (sys.close(static_cast<int>(handle)) == 0 || errno == EINTR) return kSuccess;
  return code_for_errno(errno, LinuxRequest::write);
}

// Where the file system cannot rename without replacing, a link and an unlink
// do the same; where it has no links either, the look-up that found no file of
// the new name stands for the refusal.
Code rename_without_replacing(const char* old_name, const char* new_name) {
  if (retrying([&] { return sys.renameat2(AT_FDCWD, old_name, AT_FDCWD, new_name, kRenameNoReplace); }) == 0) {
    return kSuccess;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return code_for_errno(errno, LinuxRequest::name);
  if (retrying([&] { return sys.link(old_name, new_name); }) == 0) {
    if (retrying([&] { return sys.unlink(old_name); }) == 0) return kSuccess;
    int error = errno;
    sys.unlink(new_name);
    return code_for_errno(error, LinuxRequest::name);
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return code_for_errno(errno, LinuxRequest::name);
  if (retrying([&] { return sys.rename(old_name, new_name); }) == 0) return kSuccess;
  return code_for_errno(errno, LinuxRequest::name);
}

Code rename(const char* old_name, const char* new_name) {
  NameLookup lookups[2] = {lookup_of(old_name), lookup_of(new_name)};
  look_up(lookups, 2);
  const NameLookup& source = lookups[0];
  const NameLookup& target = lookups[1];
  if (target.exact || target.variant) return kAccessDenied;
  return rename_without_replacing(!source.exact && source.variant ? source.variant_name : old_name, new_name);
}

// Only a file that could be changed is removed: a directory or a file with
// no write permission bit is refused, as DOS refuses it. Not blocking, so that
// a named pipe is looked at and refused, not waited on.
Code remove(const char* name) {
  int fd = retrying([&] { return sys.open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0); });
  if (fd < 0) return code_for_errno(errno, LinuxRequest::name);
  struct stat status;
  if (retrying([&] { return sys.fstat(fd, &status); }) != 0) {
    return close_keeping_code(fd, code_for_errno(errno, LinuxRequest::name));
  }
  sys.close(fd);
  if (!S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0) return kAccessDenied;
  if (retrying([&] { return sys.unlink(name); }) != 0) return code_for_errno(errno, LinuxRequest::name);
  return kSuccess;
}

volatile sig_atomic_t break_pressed = 0;

void on_ctrl_c(int) { _exit(kKeyboardInterrupt); }

void on_ctrl_break(int) { break_pressed = 1; }

// A standard descriptor left closed by the caller would be taken by the next
// file opened, and the stop message would land in that file: each closed one
// gets /dev/null first. Where even that cannot be had, the run does not start.
void open_standard_descriptors() {
  // One look at all three: a closed descriptor reports POLLNVAL.
  struct pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (retrying([&] { return sys.poll(standard, 3, 0); }) <= 0) return;
  for (const struct pollfd& descriptor : standard) {
    if ((descriptor.revents & POLLNVAL) == 0) continue;
    // The lowest free descriptor is this one: those below it are open.
    if (retrying([&] { return sys.open("/dev/null", O_RDWR | O_NOCTTY, 0); }) < 0) {
      _exit(code_for_errno(errno, LinuxRequest::name));
    }
  }
}

void handle_signal(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

void start() {
  open_standard_descriptors();
  handle_signal(SIGINT, on_ctrl_c, 0);
  handle_signal(SIGQUIT, on_ctrl_break, SA_RESTART);
  // A write past a file size limit then fails like one on a full disk, and the
  // run stops with its code at the write's place instead of being killed.
  handle_signal(SIGXFSZ, SIG_IGN, 0);
}

// Standard output and the terminal are written past the system-call table,
// which stands for the dialer's files alone; what cannot be written is dropped.
Code output_request(HostHandle fd, const unsigned char* bytes, unsigned count, unsigned* moved) {
  ssize_t result = retrying([&] { return ::write(static_cast<int>(fd), bytes, count); });
  *moved = result > 0 ? static_cast<unsigned>(result) : 0;
  return result < 0 ? kAccessDenied : kSuccess;
}

void write_all_to(int fd, const char* bytes, unsigned count) {
  unsigned moved = 0;
  write_fully(output_request, fd, reinterpret_cast<const unsigned char*>(bytes), count, &moved);
}

// Standard output carries only the stop message. A reader of it that has gone
// must not change the exit status: the message is lost, the code stands.
void write_output(const char* bytes, unsigned count) {
  handle_signal(SIGPIPE, SIG_IGN, 0);
  write_all_to(STDOUT_FILENO, bytes, count);
}

bool break_noted() { return break_pressed != 0; }

void show_break_end() {
  int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return;  // no controlling terminal: nothing to show
  tcflush(terminal, TCIFLUSH);
  write_all_to(terminal, "^C\r\n", 4);
  ::close(terminal);
}

void exit(int status) { _exit(status); }

}  // namespace

const Host linux_host = {
    .open_for_reading = open_for_reading,
    .open_for_update = open_for_update,
    .create = create,
    .read = read,
    .write = write,
    .seek = seek,
    .close = close,
    .rename = rename,
    .remove = remove,
    .start = start,
    .write_output = write_output,
    .break_noted = break_noted,
    .show_break_end = show_break_end,
    .exit = exit,
};

const Host* host = &linux_host;
