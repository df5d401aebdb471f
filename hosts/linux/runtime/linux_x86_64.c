/* The start-up and the few C library functions that the programs use, for
 * x86-64 Linux, made straight from system calls. Linked instead of a C
 * library, it makes a program that starts with nothing to detect, relocate or
 * allocate: a run makes the system calls of its own requests and little else.
 *
 * Each function keeps the C library's declaration and behaviour as far as the
 * programs use it: a failed call returns -1 and sets errno. One directory
 * stream can be open at a time, which is all the name look-ups need. */
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

enum {
  kRead = 0,
  kWrite = 1,
  kClose = 3,
  kFstat = 5,
  kPoll = 7,
  kLseek = 8,
  kRtSigaction = 13,
  kIoctl = 16,
  kFtruncate = 77,
  kRename = 82,
  kLink = 86,
  kUnlink = 87,
  kGetdents64 = 217,
  kExitGroup = 231,
  kOpenat = 257,
  kRenameat2 = 316,
};

static int error_number;

int* __errno_location(void) { return &error_number; }

static long system_call(long number, long a, long b, long c, long d, long e) {
  register long r10 __asm__("r10") = d;
  register long r8 __asm__("r8") = e;
  long result;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                   : "rcx", "r11", "memory");
  return result;
}

/* The kernel returns -errno on failure. */
static long checked(long result) {
  if (result < 0 && result > -4096) {
    error_number = (int)-result;
    return -1;
  }
  return result;
}

static long call(long number, long a, long b, long c) { return checked(system_call(number, a, b, c, 0, 0)); }

int open(const char* name, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  return (int)checked(system_call(kOpenat, AT_FDCWD, (long)name, flags, (long)mode, 0));
}

ssize_t read(int fd, void* buffer, size_t count) { return call(kRead, fd, (long)buffer, (long)count); }

ssize_t write(int fd, const void* buffer, size_t count) { return call(kWrite, fd, (long)buffer, (long)count); }

off_t lseek(int fd, off_t offset, int whence) { return call(kLseek, fd, offset, whence); }

int close(int fd) { return (int)call(kClose, fd, 0, 0); }

int fstat(int fd, struct stat* status) { return (int)call(kFstat, fd, (long)status, 0); }

int poll(struct pollfd* descriptors, nfds_t count, int timeout) {
  return (int)call(kPoll, (long)descriptors, (long)count, timeout);
}

int ftruncate(int fd, off_t length) { return (int)call(kFtruncate, fd, length, 0); }

int renameat2(int old_dir, const char* old_name, int new_dir, const char* new_name, unsigned flags) {
  return (int)checked(system_call(kRenameat2, old_dir, (long)old_name, new_dir, (long)new_name, flags));
}

int rename(const char* old_name, const char* new_name) {
  return (int)call(kRename, (long)old_name, (long)new_name, 0);
}

int link(const char* old_name, const char* new_name) { return (int)call(kLink, (long)old_name, (long)new_name, 0); }

int unlink(const char* name) { return (int)call(kUnlink, (long)name, 0, 0); }

int tcflush(int fd, int queue) { return (int)call(kIoctl, fd, TCFLSH, queue); }

void _exit(int status) {
  for (;;) system_call(kExitGroup, status, 0, 0, 0, 0);
}

/* Signals. The kernel's sigaction has one word of mask and needs a restorer
 * that returns from the handler through rt_sigreturn. */
void upgrade_restore_after_signal(void);
__asm__(
    ".text\n"
    ".p2align 4\n"
    "upgrade_restore_after_signal:\n"
    "  mov $15, %eax\n" /* rt_sigreturn */
    "  syscall\n");

struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)(void);
  unsigned long mask;
};

enum { kRestorerFlag = 0x04000000 };

int sigemptyset(sigset_t* set) {
  memset(set, 0, sizeof *set);
  return 0;
}

int sigaction(int signal_number, const struct sigaction* action, struct sigaction* old_action) {
  struct KernelSigaction new_kernel, old_kernel;
  if (action != NULL) {
    new_kernel.handler = action->sa_handler;
    new_kernel.flags = (unsigned long)(unsigned)action->sa_flags | kRestorerFlag;
    new_kernel.restorer = upgrade_restore_after_signal;
    memcpy(&new_kernel.mask, &action->sa_mask, sizeof new_kernel.mask);
  }
  long result = checked(system_call(kRtSigaction, signal_number, action != NULL ? (long)&new_kernel : 0,
                                    old_action != NULL ? (long)&old_kernel : 0, sizeof new_kernel.mask, 0));
  if (result == 0 && old_action != NULL) {
    memset(old_action, 0, sizeof *old_action);
    old_action->sa_handler = old_kernel.handler;
    old_action->sa_flags = (int)(old_kernel.flags & ~(unsigned long)kRestorerFlag);
    memcpy(&old_action->sa_mask, &old_kernel.mask, sizeof old_kernel.mask);
  }
  return (int)result;
}

/* Directories: getdents64 fills the buffer with records laid out as struct
 * dirent. */
struct __dirstream {
  int fd;
  size_t filled;
  size_t next;
  _Alignas(8) unsigned char buffer[32768];
};

static struct __dirstream directory_stream;
static int directory_stream_open;

DIR* opendir(const char* name) {
  if (directory_stream_open) {
    error_number = EMFILE;
    return NULL;
  }
  long fd = checked(system_call(kOpenat, AT_FDCWD, (long)name, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, 0));
  if (fd < 0) return NULL;
  directory_stream.fd = (int)fd;
  directory_stream.filled = directory_stream.next = 0;
  directory_stream_open = 1;
  return &directory_stream;
}

struct dirent* readdir(DIR* directory) {
  if (directory->next >= directory->filled) {
    long got = call(kGetdents64, directory->fd, (long)directory->buffer, sizeof directory->buffer);
    if (got <= 0) return NULL;
    directory->filled = (size_t)got;
    directory->next = 0;
  }
  struct dirent* entry = (struct dirent*)(void*)(directory->buffer + directory->next);
  directory->next += entry->d_reclen;
  return entry;
}

int closedir(DIR* directory) {
  directory_stream_open = 0;
  return close(directory->fd);
}

/* Strings and memory; the compiler may also call the memory functions. */
size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

int strcmp(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return (unsigned char)*a - (unsigned char)*b;
}

char* strcpy(char* target, const char* source) {
  char* end = target;
  while ((*end++ = *source++) != '\0') {
  }
  return target;
}

void* memset(void* target, int value, size_t count) {
  unsigned char* bytes = target;
  while (count-- > 0) *bytes++ = (unsigned char)value;
  return target;
}

void* memcpy(void* restrict target, const void* restrict source, size_t count) {
  unsigned char* to = target;
  const unsigned char* from = source;
  while (count-- > 0) *to++ = *from++;
  return target;
}

void* memmove(void* target, const void* source, size_t count) {
  unsigned char* to = target;
  const unsigned char* from = source;
  if (to < from) {
    while (count-- > 0) *to++ = *from++;
  } else {
    while (count-- > 0) to[count] = from[count];
  }
  return target;
}

int memcmp(const void* a, const void* b, size_t count) {
  const unsigned char* x = a;
  const unsigned char* y = b;
  for (; count > 0; --count, ++x, ++y) {
    if (*x != *y) return *x - *y;
  }
  return 0;
}

/* Start-up: run the static constructors, if any, then main; its return value
 * is the exit status. */
extern void (*__preinit_array_start[])(void) __attribute__((visibility("hidden")));
extern void (*__preinit_array_end[])(void) __attribute__((visibility("hidden")));
extern void (*__init_array_start[])(void) __attribute__((visibility("hidden")));
extern void (*__init_array_end[])(void) __attribute__((visibility("hidden")));
int main(void);

__attribute__((noreturn, used)) static void start_program(void) {
  for (void (**f)(void) = __preinit_array_start; f < __preinit_array_end; ++f) (*f)();
  for (void (**f)(void) = __init_array_start; f < __init_array_end; ++f) (*f)();
  _exit(main());
}

__asm__(
    ".text\n"
    ".global _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "  xor %ebp, %ebp\n"
    "  and $-16, %rsp\n"
    "  call start_program\n"
    "  hlt\n");
