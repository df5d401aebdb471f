#include "memory_host_exit.h"

#include <stdlib.h>

#include "memory_host.h"

jmp_buf* memory_host_exit_point = nullptr;

[[noreturn]] void memory_host::leave_program(int) {
  if (memory_host_exit_point == nullptr) abort();  // no run to return to
  longjmp(*memory_host_exit_point, 1);
}
