#include "host_wrapper.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <utility>

// The table of the wrapper at one place: plain functions, as a Host holds,
// that find their wrapper there. The calls that pass straight on are filled
// in from the inner table.
template <unsigned Place>
struct HostWrapperCalls {
  static HostWrapper& wrapper() { return *HostWrapper::at_place_[Place]; }
  static Code open_for_reading(const char* name, HostHandle* handle) { return wrapper().open_for_reading(name, handle); }
  static Code open_for_update(const char* name, HostHandle* handle) { return wrapper().open_for_update(name, handle); }
  static Code create(const char* name, HostHandle* handle) { return wrapper().create(name, handle); }
  static Code read(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved) {
    return wrapper().read(handle, buffer, count, moved);
  }
  static Code write(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
    return wrapper().write(handle, buffer, count, moved);
  }
  static Code seek(HostHandle handle, uint32_t offset) { return wrapper().seek(handle, offset); }
  static Code close(HostHandle handle) { return wrapper().close(handle); }
  static Code rename(const char* old_name, const char* new_name) { return wrapper().rename(old_name, new_name); }
  static Code remove(const char* name) { return wrapper().remove(name); }
  static bool break_noted() { return wrapper().break_noted(); }

  static constexpr Host kTable = {
      .open_for_reading = open_for_reading,
      .open_for_update = open_for_update,
      .create = create,
      .read = read,
      .write = write,
      .seek = seek,
      .close = close,
      .rename = rename,
      .remove = remove,
      .start = nullptr,
      .write_output = nullptr,
      .break_noted = break_noted,
      .show_break_end = nullptr,
      .exit = nullptr,
  };
};

namespace {

template <unsigned... Places>
constexpr std::array<Host, sizeof...(Places)> tables_at(std::integer_sequence<unsigned, Places...>) {
  return {HostWrapperCalls<Places>::kTable...};
}

constexpr std::array<Host, HostWrapper::kMaxWrappers> kTables =
    tables_at(std::make_integer_sequence<unsigned, HostWrapper::kMaxWrappers>{});

}  // namespace

const char* name_of(HostCall kind) {
  static const char* const kNames[kHostCallKinds] = {"open_for_reading", "open_for_update", "create",
                                                     "read",             "write",           "seek",
                                                     "close",            "rename",          "remove"};
  return kNames[static_cast<unsigned>(kind)];
}

HostWrapper* HostWrapper::at_place_[kMaxWrappers];

HostWrapper::HostWrapper(const Host& inner) : inner_(inner) {
  auto free_place = std::find(std::begin(at_place_), std::end(at_place_), nullptr);
  if (free_place == std::end(at_place_)) abort();  // more wrappers at once than there are tables
  place_ = static_cast<unsigned>(free_place - std::begin(at_place_));
  at_place_[place_] = this;
  table_ = kTables[place_];
  table_.start = inner.start;
  table_.write_output = inner.write_output;
  table_.show_break_end = inner.show_break_end;
  table_.exit = inner.exit;
}

HostWrapper::~HostWrapper() { at_place_[place_] = nullptr; }

void HostWrapper::fail_call(unsigned n, Code code) { failures_.push_back({false, HostCall::open_for_reading, n, n, code}); }

void HostWrapper::fail_call(HostCall kind, unsigned n, Code code) { failures_.push_back({true, kind, n, n, code}); }

void HostWrapper::fail_next_calls(HostCall kind, Code code) {
  failures_.push_back({true, kind, calls_of_kind_[static_cast<unsigned>(kind)] + 1, kNoLimit, code});
}

void HostWrapper::clear_failures() { failures_.clear(); }

std::vector<unsigned> HostWrapper::counts(HostCall kind) const {
  std::vector<unsigned> counts;
  for (const Call& call : calls_) {
    if (call.kind == kind) counts.push_back(call.count);
  }
  return counts;
}

void HostWrapper::reset() {
  calls_.clear();
  std::fill(std::begin(calls_of_kind_), std::end(calls_of_kind_), 0u);
  failures_.clear();
  open_names_.clear();
  before_call = nullptr;
  after_call = nullptr;
  read_limit = kNoLimit;
  write_limit = kNoLimit;
  break_noted_ = false;
}

size_t HostWrapper::begin(HostCall kind, const char* name, HostHandle handle, unsigned count, const char* new_name) {
  Call call{};
  call.kind = kind;
  call.number = static_cast<unsigned>(calls_.size()) + 1;
  call.number_of_kind = ++calls_of_kind_[static_cast<unsigned>(kind)];
  if (name != nullptr) {
    call.name = name;
  } else if (auto open = open_names_.find(handle); open != open_names_.end()) {
    call.name = open->second;
  }
  if (new_name != nullptr) call.new_name = new_name;
  call.handle = handle;
  call.count = count;
  calls_.push_back(call);
  size_t at = calls_.size() - 1;
  if (before_call) before_call(calls_[at]);
  return at;
}

bool HostWrapper::fails(size_t at, Code& code) const {
  const Call& call = calls_[at];
  for (const Failure& failure : failures_) {
    if (failure.of_one_kind && failure.kind != call.kind) continue;
    unsigned number = failure.of_one_kind ? call.number_of_kind : call.number;
    if (number >= failure.first && number <= failure.last) {
      code = failure.code;
      return true;
    }
  }
  return false;
}

Code HostWrapper::end(size_t at, Code code, unsigned moved) {
  Call& call = calls_[at];
  call.code = code;
  call.moved = moved;
  if (after_call) after_call(call);
  return code;
}

Code HostWrapper::open_with(HostCall kind, Code (*inner_open)(const char*, HostHandle*), const char* name,
                       HostHandle* handle) {
  size_t at = begin(kind, name, 0, 0);
  Code code = kSuccess;
  if (fails(at, code)) {
    calls_[at].failed_here = true;
  } else {
    code = inner_open(name, handle);
    if (code == kSuccess) {
      calls_[at].handle = *handle;
      open_names_[*handle] = name;
    }
  }
  return end(at, code, 0);
}

Code HostWrapper::open_for_reading(const char* name, HostHandle* handle) {
  return open_with(HostCall::open_for_reading, inner_.open_for_reading, name, handle);
}

Code HostWrapper::open_for_update(const char* name, HostHandle* handle) {
  return open_with(HostCall::open_for_update, inner_.open_for_update, name, handle);
}

Code HostWrapper::create(const char* name, HostHandle* handle) {
  return open_with(HostCall::create, inner_.create, name, handle);
}

Code HostWrapper::read(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved) {
  size_t at = begin(HostCall::read, nullptr, handle, count);
  Code code = kSuccess;
  *moved = 0;
  if (fails(at, code)) {
    calls_[at].failed_here = true;
  } else {
    code = inner_.read(handle, buffer, std::min(count, read_limit), moved);
  }
  if (*moved < count) std::fill(buffer + *moved, buffer + count, kUnreadByte);
  return end(at, code, *moved);
}

Code HostWrapper::write(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
  size_t at = begin(HostCall::write, nullptr, handle, count);
  Code code = kSuccess;
  *moved = 0;
  if (fails(at, code)) {
    calls_[at].failed_here = true;
  } else {
    code = inner_.write(handle, buffer, std::min(count, write_limit), moved);
  }
  return end(at, code, *moved);
}

Code HostWrapper::seek(HostHandle handle, uint32_t offset) {
  size_t at = begin(HostCall::seek, nullptr, handle, offset);
  Code code = kSuccess;
  if (fails(at, code)) {
    calls_[at].failed_here = true;
  } else {
    code = inner_.seek(handle, offset);
  }
  return end(at, code, 0);
}

Code HostWrapper::close(HostHandle handle) {
  size_t at = begin(HostCall::close, nullptr, handle, 0);
  open_names_.erase(handle);
  Code code = inner_.close(handle);
  if (fails(at, code)) calls_[at].failed_here = true;
  return end(at, code, 0);
}

Code HostWrapper::rename(const char* old_name, const char* new_name) {
  size_t at = begin(HostCall::rename, old_name, 0, 0, new_name);
  Code code = kSuccess;
  if (fails(at, code)) {
    calls_[at].failed_here = true;
  } else {
    code = inner_.rename(old_name, new_name);
  }
  return end(at, code, 0);
}

Code HostWrapper::remove(const char* name) {
  size_t at = begin(HostCall::remove, name, 0, 0);
  Code code = kSuccess;
  if (fails(at, code)) {
    calls_[at].failed_here = true;
  } else {
    code = inner_.remove(name);
  }
  return end(at, code, 0);
}
