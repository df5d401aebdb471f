#include "memory_host.h"

#include <setjmp.h>
#include <stdlib.h>

#include <algorithm>

namespace memory_host {
namespace {

// More than a program ever holds open; the next open fails with 4.
constexpr unsigned kOpenLimit = 15;

struct OpenFile {
  std::shared_ptr<File> file;  // stays the same file across a rename
  bool writable;
  uint64_t position;
};

struct State {
  std::map<std::string, std::shared_ptr<File>> directory;
  std::string output;
  // Handles are never given out twice. Those below first_handle_of_run belong
  // to a program that has ended: the operating system closed its files.
  std::map<HostHandle, OpenFile> open;
  HostHandle next_handle = 1;
  HostHandle first_handle_of_run = 1;
  std::vector<Call> calls;
  unsigned failing_call = 0;
  Code failure = kSuccess;
  unsigned read_chunk = 0;
  std::optional<uint64_t> space;
  jmp_buf* exit_point = nullptr;
  int exit_status = 0;
};

State& state() {
  static State the_state;
  return the_state;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_in_any_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upper(x) == upper(y);
         });
}

// The entry a name finds: the exact name, else the first in byte order that
// differs only in case.
std::map<std::string, std::shared_ptr<File>>::iterator find(const std::string& name) {
  auto& directory = state().directory;
  auto exact = directory.find(name);
  if (exact != directory.end()) return exact;
  return std::find_if(directory.begin(), directory.end(),
                      [&](const auto& entry) { return same_in_any_case(entry.first, name); });
}

// Notes a file call; the chosen one fails.
bool fails(Call call, Code& code) {
  State& s = state();
  s.calls.push_back(call);
  if (s.calls.size() != s.failing_call) return false;
  code = s.failure;
  return true;
}

Code give_handle(const std::shared_ptr<File>& file, bool writable, HostHandle* handle) {
  State& s = state();
  if (s.open.size() >= kOpenLimit) return kTooManyOpenFiles;
  *handle = s.next_handle++;
  s.open[*handle] = OpenFile{file, writable, 0};
  return kSuccess;
}

Code open_existing(const char* name, bool writable, HostHandle* handle) {
  Code code;
  if (fails(writable ? Call::open_for_update : Call::open_for_reading, code)) return code;
  auto entry = find(name);
  if (entry == state().directory.end()) return kFileNotFound;
  const std::shared_ptr<File>& file = entry->second;
  if (file->directory || (writable && file->read_only)) return kAccessDenied;
  return give_handle(file, writable, handle);
}

Code open_for_reading(const char* name, HostHandle* handle) { return open_existing(name, false, handle); }

Code open_for_update(const char* name, HostHandle* handle) { return open_existing(name, true, handle); }

Code create(const char* name, HostHandle* handle) {
  Code code;
  if (fails(Call::create, code)) return code;
  std::shared_ptr<File>& file = state().directory[name];
  if (!file) {
    file = std::make_shared<File>();
  } else {
    if (file->directory || file->read_only) return kAccessDenied;
    file->bytes.clear();
  }
  return give_handle(file, true, handle);
}

OpenFile* open_file(HostHandle handle) {
  auto found = state().open.find(handle);
  return found == state().open.end() ? nullptr : &found->second;
}

// A program keeps its file objects in static storage, so one run in the same
// process may find them as the run before left them, still open, and close
// them (after writing out their buffers) before it reuses them. A new process
// would find them closed: such writes and closes do nothing, succeed and are
// not counted as calls.
bool of_ended_program(HostHandle handle) { return handle > 0 && handle < state().first_handle_of_run; }

Code read(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved) {
  *moved = 0;
  Code code;
  if (fails(Call::read, code)) return code;
  OpenFile* open = open_file(handle);
  if (open == nullptr) return kAccessDenied;  // a bad handle
  const Bytes& bytes = open->file->bytes;
  if (open->position >= bytes.size()) return kSuccess;
  uint64_t available = bytes.size() - open->position;
  unsigned chunk = state().read_chunk;
  unsigned n = static_cast<unsigned>(std::min<uint64_t>(count, available));
  if (chunk != 0) n = std::min(n, chunk);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(open->position), n, buffer);
  open->position += n;
  *moved = n;
  return kSuccess;
}

Code write(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
  *moved = 0;
  if (of_ended_program(handle)) {
    *moved = count;
    return kSuccess;
  }
  Code code;
  if (fails(Call::write, code)) return code;
  OpenFile* open = open_file(handle);
  if (open == nullptr || !open->writable) return kAccessDenied;
  Bytes& bytes = open->file->bytes;
  uint64_t end = open->position + count;
  code = kSuccess;
  std::optional<uint64_t>& space = state().space;
  if (space && end > bytes.size() + *space) {
    end = std::max<uint64_t>(open->position, bytes.size() + *space);
    code = kDiskWriteShort;
  }
  unsigned n = static_cast<unsigned>(end - open->position);
  if (n > 0) {
    uint64_t old_size = bytes.size();
    if (end > old_size) bytes.resize(end, 0);
    std::copy_n(buffer, n, bytes.begin() + static_cast<std::ptrdiff_t>(open->position));
    if (space) *space -= bytes.size() - old_size;
  }
  open->position = end;
  *moved = n;
  return code;
}

Code seek(HostHandle handle, uint32_t offset) {
  Code code;
  if (fails(Call::seek, code)) return code;
  OpenFile* open = open_file(handle);
  if (open == nullptr) return kAccessDenied;
  open->position = offset;
  return kSuccess;
}

Code close(HostHandle handle) {
  if (of_ended_program(handle)) return kSuccess;
  Code code;
  if (fails(Call::close, code)) return code;
  return state().open.erase(handle) == 1 ? kSuccess : kAccessDenied;  // else a bad handle
}

Code rename(const char* old_name, const char* new_name) {
  Code code;
  if (fails(Call::rename, code)) return code;
  auto& directory = state().directory;
  if (find(new_name) != directory.end()) return kAccessDenied;
  auto source = find(old_name);
  if (source == directory.end()) return kFileNotFound;
  std::shared_ptr<File> file = source->second;
  directory.erase(source);
  directory[new_name] = file;
  return kSuccess;
}

void start() {}

void write_output(const char* bytes, unsigned count) { state().output.append(bytes, count); }

bool break_noted() { return false; }

void show_break_end() {}

[[noreturn]] void exit(int status) {
  State& s = state();
  if (s.exit_point == nullptr) abort();  // no run to return to
  s.exit_status = status;
  longjmp(*s.exit_point, 1);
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
    .start = start,
    .write_output = write_output,
    .break_noted = break_noted,
    .show_break_end = show_break_end,
    .exit = exit,
};

void reset() {
  State& s = state();
  HostHandle next_handle = s.next_handle;
  s = State{};
  s.next_handle = s.first_handle_of_run = next_handle;
}

void put_file(const std::string& name, const Bytes& bytes, bool read_only) {
  state().directory[name] = std::make_shared<File>(File{bytes, read_only, false});
}

void put_directory(const std::string& name) {
  state().directory[name] = std::make_shared<File>(File{{}, false, true});
}

std::optional<Bytes> file(const std::string& name) {
  auto found = state().directory.find(name);
  if (found == state().directory.end() || found->second->directory) return std::nullopt;
  return found->second->bytes;
}

const std::map<std::string, std::shared_ptr<File>>& files() { return state().directory; }

const std::string& output() { return state().output; }

unsigned open_files() { return static_cast<unsigned>(state().open.size()); }

void fail_call(unsigned n, Code code) {
  state().failing_call = n;
  state().failure = code;
}

const std::vector<Call>& calls() { return state().calls; }

void limit_reads(unsigned chunk) { state().read_chunk = chunk; }

void limit_space(uint64_t bytes) { state().space = bytes; }

int run(void (*program)()) {
  State& s = state();
  s.open.clear();
  s.first_handle_of_run = s.next_handle;
  s.output.clear();
  const Host* const outer = host;
  host = &table;
  jmp_buf exit_point;
  s.exit_point = &exit_point;
  int status = kReturned;
  if (setjmp(exit_point) == 0) {
    program();
  } else {
    status = s.exit_status;
  }
  s.exit_point = nullptr;
  host = outer;
  return status;
}

}  // namespace memory_host
