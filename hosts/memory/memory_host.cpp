#include "memory_host.h"

#include "name_lookup.h"

namespace memory_host {
namespace {

struct OpenFile {
  HostHandle handle;  // 0: a free slot
  unsigned entry;     // stays the same file across a rename
  bool writable;
  uint32_t position;
};

// The bytes of the files lie one after the other in the order of the entries,
// with nothing between them.
struct State {
  unsigned char disk[kDiskSize];
  uint32_t used;
  Entry entries[kMaxEntries];
  unsigned entry_count;
  bool room_limited;
  uint32_t room;
  bool file_size_limited;
  uint32_t file_size_limit;
  // Handles are never given out twice: handle n is the nth given.
  OpenFile open[kOpenLimit];
  HostHandle handles_given;
  char output[kOutputSize];
  unsigned output_size;
  int exit_status;
};

// All zero at the start, so that it takes no room in the program file.
State state;

// Longer than a directory entry takes: Linux's ENAMETOOLONG, which is 3.
bool too_long(const char* name) {
  unsigned length = 0;
  while (name[length] != '\0') {
    if (++length >= kNameSize) return true;
  }
  return false;
}

bool copy_name(char* to, const char* name) {
  unsigned length = 0;
  while (name[length] != '\0') {
    if (++length >= kNameSize) return false;
  }
  for (unsigned i = 0; i <= length; ++i) to[i] = name[i];
  return true;
}

void move_bytes(unsigned char* to, const unsigned char* from, uint32_t count) {
  if (to < from) {
    for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    for (uint32_t i = count; i > 0; --i) to[i - 1] = from[i - 1];
  }
}

uint32_t start_of(unsigned index) {
  uint32_t start = 0;
  for (unsigned i = 0; i < index; ++i) start += state.entries[i].size;
  return start;
}

// Gives a file a new size, moving the files after it; new bytes are zero.
// The caller has made sure of the room.
void resize(unsigned index, uint32_t size) {
  Entry& entry = state.entries[index];
  unsigned char* bytes = state.disk + start_of(index);
  unsigned char* after = bytes + entry.size;
  uint32_t after_count = static_cast<uint32_t>(state.disk + state.used - after);
  move_bytes(bytes + size, after, after_count);
  for (uint32_t i = entry.size; i < size; ++i) bytes[i] = 0;
  state.used = state.used - entry.size + size;
  entry.size = size;
}

// The entry a name finds, as DOS finds it (common/name_lookup.h); -1 for none.
int find(const char* name) {
  int exact = find_exact(name);
  if (exact >= 0) return exact;
  NameLookup lookup{};
  lookup.name = name;
  int found = -1;
  for (unsigned i = 0; i < state.entry_count; ++i) {
    if (lookup.consider(state.entries[i].name)) found = static_cast<int>(i);
  }
  return found;
}

// A new entry of this name; -1 when the name is too long or the directory full.
int add_entry(const char* name, bool read_only, bool directory) {
  if (state.entry_count == kMaxEntries) return -1;
  Entry& entry = state.entries[state.entry_count];
  if (!copy_name(entry.name, name)) return -1;
  entry.size = 0;
  entry.read_only = read_only;
  entry.directory = directory;
  return static_cast<int>(state.entry_count++);
}

Code give_handle(unsigned index, bool writable, HostHandle* handle) {
  for (OpenFile& open : state.open) {
    if (open.handle == 0) {
      open = OpenFile{++state.handles_given, index, writable, 0};
      *handle = open.handle;
      return kSuccess;
    }
  }
  return kTooManyOpenFiles;
}

OpenFile* open_file(HostHandle handle) {
  if (handle <= 0) return nullptr;
  for (OpenFile& open : state.open) {
    if (open.handle == handle) return &open;
  }
  return nullptr;
}

Code open_existing(const char* name, bool writable, HostHandle* handle) {
  if (too_long(name)) return kPathNotFound;
  int index = find(name);
  if (index < 0) return kFileNotFound;
  const Entry& entry = state.entries[index];
  if (entry.directory || (writable && entry.read_only)) return kAccessDenied;
  return give_handle(static_cast<unsigned>(index), writable, handle);
}

Code open_for_reading(const char* name, HostHandle* handle) { return open_existing(name, false, handle); }

Code open_for_update(const char* name, HostHandle* handle) { return open_existing(name, true, handle); }

Code create(const char* name, HostHandle* handle) {
  if (too_long(name)) return kPathNotFound;
  int index = find_exact(name);
  if (index < 0) {
    index = add_entry(name, false, false);
    if (index < 0) return kAccessDenied;  // as a full directory refuses
  } else {
    const Entry& entry = state.entries[index];
    if (entry.directory || entry.read_only) return kAccessDenied;
    resize(static_cast<unsigned>(index), 0);
  }
  return give_handle(static_cast<unsigned>(index), true, handle);
}

Code read(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved) {
  *moved = 0;
  OpenFile* open = open_file(handle);
  if (open == nullptr) return kAccessDenied;  // a bad handle
  uint32_t size = state.entries[open->entry].size;
  if (open->position >= size) return kSuccess;
  uint32_t available = size - open->position;
  unsigned n = count < available ? count : available;
  const unsigned char* bytes = state.disk + start_of(open->entry) + open->position;
  for (unsigned i = 0; i < n; ++i) buffer[i] = bytes[i];
  open->position += n;
  *moved = n;
  return kSuccess;
}

Code write(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
  *moved = 0;
  OpenFile* open = open_file(handle);
  if (open == nullptr || !open->writable) return kAccessDenied;
  uint32_t size = state.entries[open->entry].size;
  uint32_t free = kDiskSize - state.used;
  uint64_t room = state.room_limited && state.room < free ? state.room : free;
  uint64_t allowed_end = size + room;
  if (state.file_size_limited && state.file_size_limit < allowed_end) allowed_end = state.file_size_limit;
  uint64_t end = uint64_t{open->position} + count;
  Code code = kSuccess;
  if (end > allowed_end) {
    end = open->position > allowed_end ? open->position : allowed_end;
    code = kDiskWriteShort;
  }
  unsigned n = static_cast<unsigned>(end - open->position);
  if (n > 0) {
    if (end > size) {
      uint32_t growth = static_cast<uint32_t>(end - size);
      resize(open->entry, static_cast<uint32_t>(end));
      if (state.room_limited) state.room -= growth;
    }
    unsigned char* bytes = state.disk + start_of(open->entry) + open->position;
    for (unsigned i = 0; i < n; ++i) bytes[i] = buffer[i];
  }
  open->position = static_cast<uint32_t>(end);
  *moved = n;
  return code;
}

Code seek(HostHandle handle, uint32_t offset) {
  OpenFile* open = open_file(handle);
  if (open == nullptr) return kAccessDenied;
  open->position = offset;
  return kSuccess;
}

Code close(HostHandle handle) {
  OpenFile* open = open_file(handle);
  if (open == nullptr) return kAccessDenied;  // a bad handle
  open->handle = 0;
  return kSuccess;
}

Code rename(const char* old_name, const char* new_name) {
  if (find(new_name) >= 0) return kAccessDenied;
  if (too_long(old_name) || too_long(new_name)) return kPathNotFound;
  int source = find(old_name);
  if (source < 0) return kFileNotFound;
  copy_name(state.entries[source].name, new_name);
  return kSuccess;
}

// The file must not be open: the entries after it move down one place, and
// the open files follow their entries.
Code remove(const char* name) {
  if (too_long(name)) return kPathNotFound;
  int found = find_exact(name);
  if (found < 0) return kFileNotFound;
  unsigned index = static_cast<unsigned>(found);
  const Entry& entry = state.entries[index];
  if (entry.directory || entry.read_only) return kAccessDenied;
  for (const OpenFile& open : state.open) {
    if (open.handle != 0 && open.entry == index) return kAccessDenied;  // in use, as Windows refuses
  }
  resize(index, 0);
  for (unsigned i = index; i + 1 < state.entry_count; ++i) state.entries[i] = state.entries[i + 1];
  --state.entry_count;
  for (OpenFile& open : state.open) {
    if (open.handle != 0 && open.entry > index) --open.entry;
  }
  return kSuccess;
}

void start() {}

void write_output(const char* bytes, unsigned count) {
  for (unsigned i = 0; i < count && state.output_size < kOutputSize; ++i) {
    state.output[state.output_size++] = bytes[i];
  }
}

bool break_noted() { return false; }

void show_break_end() {}

[[noreturn]] void exit(int status) {
  state.exit_status = status;
  leave_program(status);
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
    .remove = remove,
    .start = start,
    .write_output = write_output,
    .break_noted = break_noted,
    .show_break_end = show_break_end,
    .exit = exit,
};

void reset() {
  state.used = 0;
  state.entry_count = 0;
  state.room_limited = false;
  state.file_size_limited = false;
  for (OpenFile& open : state.open) open.handle = 0;
  state.output_size = 0;
  state.exit_status = 0;
}

unsigned char* put_file(const char* name, uint32_t size, bool read_only) {
  int index = find_exact(name);
  uint32_t room = kDiskSize - state.used + (index < 0 ? 0 : state.entries[index].size);
  if (size > room) return nullptr;
  if (index < 0) index = add_entry(name, read_only, false);
  if (index < 0) return nullptr;
  Entry& entry = state.entries[index];
  entry.directory = false;
  entry.read_only = read_only;
  resize(static_cast<unsigned>(index), 0);
  resize(static_cast<unsigned>(index), size);
  return state.disk + start_of(static_cast<unsigned>(index));
}

bool put_directory(const char* name) {
  int index = find_exact(name);
  if (index < 0) return add_entry(name, false, true) >= 0;
  resize(static_cast<unsigned>(index), 0);
  state.entries[index].directory = true;
  state.entries[index].read_only = false;
  return true;
}

unsigned entry_count() { return state.entry_count; }

const Entry& entry(unsigned i) { return state.entries[i]; }

const unsigned char* bytes_of(unsigned i) { return state.disk + start_of(i); }

int find_exact(const char* name) {
  for (unsigned i = 0; i < state.entry_count; ++i) {
    if (compare_names(state.entries[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

const char* output() { return state.output; }

unsigned output_size() { return state.output_size; }

unsigned open_files() {
  unsigned count = 0;
  for (const OpenFile& open : state.open) count += open.handle != 0 ? 1 : 0;
  return count;
}

void limit_room(uint32_t bytes) {
  state.room_limited = true;
  state.room = bytes;
}

void limit_file_size(uint32_t bytes) {
  state.file_size_limited = true;
  state.file_size_limit = bytes;
}

void begin_program() {
  for (OpenFile& open : state.open) open.handle = 0;
  state.output_size = 0;
  host = &table;
}

int exit_status() { return state.exit_status; }

}  // namespace memory_host
