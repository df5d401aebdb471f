#pragma once
// The Linux host makes every system call through this table, so that a test
// can fail any of them with a chosen errno. It asks the C library for plain
// system calls only, so that glibc and musl give the same calls: openat
// rather than open, and the directory read straight, without the heap.

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "host.h"

struct LinuxSystemCalls {
  int (*open)(const char* name, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  int (*renameat2)(int old_dir, const char* old_name, int new_dir, const char* new_name, unsigned flags);
  int (*link)(const char* old_name, const char* new_name);
  int (*unlink)(const char* name);
  int (*rename)(const char* old_name, const char* new_name);
  // Fills buffer with records of the directory open on fd, as struct
  // linux_dirent64 lays them out; 0 at the end.
  long (*getdents64)(int fd, void* buffer, size_t size);
  int (*poll)(struct pollfd* descriptors, nfds_t count, int timeout);
};

extern LinuxSystemCalls linux_system_calls;
extern const Host linux_host;

// The code for a failed system call's errno. Running out of room is a full
// disk (101) when writing, and access denied (5) when making a name.
enum class LinuxRequest { name, read, write };
Code code_for_errno(int error, LinuxRequest request);
