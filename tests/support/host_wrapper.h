#pragma once
// A host table around another host's table, for tests: it logs every file
// call, can fail a chosen call with a chosen code, calls a test's hooks
// before and after each file call, can limit the bytes each read or write
// moves, and passes everything else on. The inner table may be any host's or
// another wrapper's: wrappers stack.
//
//   HostWrapper wrapper(linux_host);
//   wrapper.fail_call(3, kGeneralFailure);  // the third file call
//   wrapper.before_call = [](const HostWrapper::Call& call) {
//     if (call.number == 7) _exit(255);     // Ctrl-C before the seventh
//   };
//   host = &wrapper.table();
//   ... the run ...
//   wrapper.calls()                         // what the run asked of the host
//
// The file calls are counted from 1, in the order they are made; the process
// and console calls (start, write_output, break_noted, show_break_end, exit)
// pass straight on, uncounted, but for break_noted, which also answers true
// once a test has noted a Ctrl-Break here. At most kMaxWrappers wrappers live
// at once: the table's plain function pointers find their wrapper by its
// place among them.

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host.h"

// The file calls of the host table.
enum class HostCall : unsigned char { open_for_reading, open_for_update, create, read, write, seek, close, rename, remove };
constexpr unsigned kHostCallKinds = 9;

const char* name_of(HostCall kind);

template <unsigned Place>
struct HostWrapperCalls;

class HostWrapper {
 public:
  static constexpr unsigned kMaxWrappers = 8;
  static constexpr unsigned kNoLimit = std::numeric_limits<unsigned>::max();
  // What a read leaves in the buffer past the bytes it moved (the contract
  // says they may hold anything): a caller that looks there sees this.
  static constexpr unsigned char kUnreadByte = 0xEE;

  // One file call as the wrapper saw it.
  struct Call {
    HostCall kind;
    unsigned number;          // among all file calls, from 1
    unsigned number_of_kind;  // among the calls of its kind, from 1
    // The name given (rename: the old name); for a call on a handle, the name
    // that handle was opened under, empty for a handle that this wrapper did
    // not give or that is closed.
    std::string name;
    std::string new_name;  // rename's
    HostHandle handle;     // the handle given; for an open or create, the handle it gave
    unsigned count;        // the bytes asked to read or write; seek's offset
    // The outcome, once the call is made (before_call sees neither).
    unsigned moved;
    Code code;
    bool failed_here;  // failed by fail_call, not by the inner host
  };

  explicit HostWrapper(const Host& inner);
  ~HostWrapper();
  HostWrapper(const HostWrapper&) = delete;
  HostWrapper& operator=(const HostWrapper&) = delete;

  // The table to point `host` at.
  const Host& table() const { return table_; }

  // Call n, counted among all file calls or among the calls of one kind,
  // fails with the code and changes nothing: no handle given, no byte moved,
  // no name changed. A close that fails closes the file all the same, as
  // every host's does.
  void fail_call(unsigned n, Code code);
  void fail_call(HostCall kind, unsigned n, Code code);
  // Every call of the kind from the next one on fails so.
  void fail_next_calls(HostCall kind, Code code);
  void clear_failures();

  // Called with each file call before it is made, and after it, with its
  // outcome. before_call may end the process, or leave the program with
  // longjmp; the call stays in the log without an outcome.
  std::function<void(const Call&)> before_call;
  std::function<void(const Call&)> after_call;

  // The bytes each read and each write moves at most; a write limited to 0
  // moves nothing, as on a full disk.
  unsigned read_limit = kNoLimit;
  unsigned write_limit = kNoLimit;

  // From now on break_noted answers true, as after a Ctrl-Break.
  void note_ctrl_break() { break_noted_ = true; }

  const std::vector<Call>& calls() const { return calls_; }
  // The byte counts asked by the calls of this kind, in order.
  std::vector<unsigned> counts(HostCall kind) const;

  // Back to as it was made: no calls, failures, limits, hooks or Ctrl-Break.
  void reset();

 private:
  template <unsigned Place>
  friend struct HostWrapperCalls;

  struct Failure {
    bool of_one_kind;
    HostCall kind;
    unsigned first, last;  // call numbers, counted as of_one_kind says
    Code code;
  };

  Code open_for_reading(const char* name, HostHandle* handle);
  Code open_for_update(const char* name, HostHandle* handle);
  Code create(const char* name, HostHandle* handle);
  Code read(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved);
  Code write(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved);
  Code seek(HostHandle handle, uint32_t offset);
  Code close(HostHandle handle);
  Code rename(const char* old_name, const char* new_name);
  Code remove(const char* name);
  bool break_noted() { return break_noted_ || inner_.break_noted(); }

  Code open_with(HostCall kind, Code (*inner_open)(const char*, HostHandle*), const char* name, HostHandle* handle);
  // Logs the call and calls before_call; the call's place in the log.
  size_t begin(HostCall kind, const char* name, HostHandle handle, unsigned count, const char* new_name = nullptr);
  // Whether the call fails here, and with which code.
  bool fails(size_t at, Code& code) const;
  // Logs the outcome and calls after_call; returns the code.
  Code end(size_t at, Code code, unsigned moved);

  static HostWrapper* at_place_[kMaxWrappers];  // the wrappers that live, by their tables' place

  const Host& inner_;
  Host table_;
  unsigned place_;
  std::vector<Call> calls_;
  unsigned calls_of_kind_[kHostCallKinds] = {};
  std::vector<Failure> failures_;
  std::map<HostHandle, std::string> open_names_;
  bool break_noted_ = false;
};
