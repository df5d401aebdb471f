#include "fuzz_host.h"

#include <setjmp.h>
#include <stdlib.h>

#include "run_state.h"

namespace fuzz_host {
namespace {

struct State {
  std::vector<Call> calls;
  unsigned failing_call = 0;
  Code failure = kSuccess;
  unsigned read_chunk = 0;
  jmp_buf* exit_point = nullptr;
};

State& state() {
  static State the_state;
  return the_state;
}

const Host& memory = memory_host::table;

// Notes a file call; the chosen one fails.
bool fails(Call call, Code& code) {
  State& s = state();
  s.calls.push_back(call);
  if (s.calls.size() != s.failing_call) return false;
  code = s.failure;
  return true;
}

Code open_for_reading(const char* name, HostHandle* handle) {
  Code code;
  return fails(Call::open_for_reading, code) ? code : memory.open_for_reading(name, handle);
}

Code open_for_update(const char* name, HostHandle* handle) {
  Code code;
  return fails(Call::open_for_update, code) ? code : memory.open_for_update(name, handle);
}

Code create(const char* name, HostHandle* handle) {
  Code code;
  return fails(Call::create, code) ? code : memory.create(name, handle);
}

Code read(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved) {
  *moved = 0;
  Code code;
  if (fails(Call::read, code)) return code;
  unsigned chunk = state().read_chunk;
  return memory.read(handle, buffer, chunk != 0 && chunk < count ? chunk : count, moved);
}

Code write(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
  *moved = 0;
  Code code;
  if (fails(Call::write, code)) return code;
  return memory.write(handle, buffer, count, moved);
}

Code seek(HostHandle handle, uint32_t offset) {
  Code code;
  return fails(Call::seek, code) ? code : memory.seek(handle, offset);
}

Code close(HostHandle handle) {
  Code code;
  if (fails(Call::close, code)) return code;
  return memory.close(handle);
}

Code rename(const char* old_name, const char* new_name) {
  Code code;
  return fails(Call::rename, code) ? code : memory.rename(old_name, new_name);
}

}  // namespace

const Host table = {
    .open_for_reading = open_for_reading,
    .open_for_update = open_for_update,
    .create = create,
    .read = read,
    .write = write,
    .seek = seek,
    .close = close,
    .rename = rename,
    .remove = memory_host::table.remove,
    .start = memory_host::table.start,
    .write_output = memory_host::table.write_output,
    .break_noted = memory_host::table.break_noted,
    .show_break_end = memory_host::table.show_break_end,
    .exit = memory_host::table.exit,
};

void reset() {
  memory_host::reset();
  state() = State{};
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

const std::vector<Call>& calls() { return state().calls; }

void fail_call(unsigned n, Code code) {
  state().failing_call = n;
  state().failure = code;
}

void limit_reads(unsigned chunk) { state().read_chunk = chunk; }

void limit_space(uint32_t bytes) { memory_host::limit_room(bytes); }

int run(void (*program)()) {
  State& s = state();
  const Host* const outer = host;
  memory_host::begin_program();
  host = &table;
  jmp_buf exit_point;
  s.exit_point = &exit_point;
  int status = kReturned;
  if (setjmp(exit_point) == 0) {
    start_run();
    program();
  } else {
    status = memory_host::exit_status();
  }
  s.exit_point = nullptr;
  host = outer;
  return status;
}

}  // namespace fuzz_host

// The program's exit jumps back into run().
[[noreturn]] void memory_host::leave_program(int) {
  jmp_buf* exit_point = fuzz_host::state().exit_point;
  if (exit_point == nullptr) abort();  // no run to return to
  longjmp(*exit_point, 1);
}
