#include "fuzz_host.h"

#include <setjmp.h>
#include <stdlib.h>

#include "memory_host_exit.h"
#include "run_state.h"

namespace fuzz_host {

HostWrapper& wrapper() {
  static HostWrapper the_wrapper(memory_host::table);
  return the_wrapper;
}

void reset() {
  memory_host::reset();
  wrapper().reset();
}

void put_file(const std::string& name, const Bytes& bytes, bool read_only) {
  unsigned char* at = memory_host::put_file(name.c_str(), static_cast<uint32_t>(bytes.size()), read_only);
  if (at == nullptr) abort();  // more than a test should ever put
  for (size_t i = 0; i < bytes.size(); ++i) at[i] = bytes[i];
}

void put_directory(const std::string& name) {
  if (!memory_host::put_directory(name.c_str())) abort();
}

std::optional<Bytes> file(const std::string& name) {
  int index = memory_host::find_exact(name.c_str());
  if (index < 0 || memory_host::entry(static_cast<unsigned>(index)).directory) return std::nullopt;
  const unsigned char* bytes = memory_host::bytes_of(static_cast<unsigned>(index));
  return Bytes(bytes, bytes + memory_host::entry(static_cast<unsigned>(index)).size);
}

unsigned entry_count() { return memory_host::entry_count(); }

std::string output() { return std::string(memory_host::output(), memory_host::output_size()); }

unsigned open_files() { return memory_host::open_files(); }

void limit_space(uint32_t bytes) { memory_host::limit_room(bytes); }

// The program's exit jumps back here (tests/support/memory_host_exit.cpp).
int run(void (*program)()) {
  const Host* const outer = host;
  memory_host::begin_program();
  host = &wrapper().table();
  jmp_buf exit_point;
  memory_host_exit_point = &exit_point;
  int status = kReturned;
  if (setjmp(exit_point) == 0) {
    start_run();
    program();
  } else {
    status = memory_host::exit_status();
  }
  memory_host_exit_point = nullptr;
  host = outer;
  return status;
}

}  // namespace fuzz_host
