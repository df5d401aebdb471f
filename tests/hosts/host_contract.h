#pragma once
// The host contract's test suite (host_contract_test.cpp) runs against the
// table of the host it is built with. Each host's test program gives it the
// table and a directory of its own (host_contract_on_disk.cpp for the Linux
// and Windows hosts, real files; host_memory_test.cpp for the memory host).

#include <map>
#include <string>

#include "host.h"

namespace host_contract {

// Every entry of a directory by name: a file's bytes, or "<dir>".
using Files = std::map<std::string, std::string>;

struct HostUnderTest {
  const Host* table;
  // A fresh, empty current directory for a test, and away from it after.
  void (*fresh_directory)();
  void (*leave_directory)();
  void (*put_file)(const std::string& name, const std::string& bytes, bool read_only);
  void (*put_directory)(const std::string& name);
  Files (*files)();
  // Whether this system refuses a change to a read-only file; Wine run as
  // root does not, so those cases skip there.
  bool (*refuses_read_only)();
  // Whether two names that differ only in case name two files (Linux, the
  // memory host), or one (Windows).
  bool names_differ_in_case;
};

// Defined by each host's test program.
const HostUnderTest& host_under_test();

// The directory on a real disk (host_contract_on_disk.cpp): a fresh temporary
// folder as the current directory.
void fresh_directory_on_disk();
void leave_directory_on_disk();
void put_file_on_disk(const std::string& name, const std::string& bytes, bool read_only);
void put_directory_on_disk(const std::string& name);
Files files_on_disk();
// Whether the system itself refuses to open a read-only file for writing.
bool system_refuses_read_only();

}  // namespace host_contract
