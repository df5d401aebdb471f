// Every system call that the Linux host makes in a full run fails in turn,
// with each error that call can meet on a real host: the run must stop with
// the code the error maps to, or, for an interrupted call, go on exactly as
// if nothing had happened, and leave the user's files standing.

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sweep_support.h"

namespace sweep {
namespace {

// The code the run must stop with; 0 where it must go on as if nothing had
// failed: an interrupted call is made again, and a directory that cannot be
// searched for names in other cases leaves the names as given.
int expected_code(const SystemCallRecord& record, int failure) {
  SystemCall call = record.call;
  bool directory = std::string(record.file) == ".";
  if (failure == EINTR || directory) return 0;
  switch (failure) {
    case ENOENT:  // a missing file; for a create, a missing directory
      return call == SystemCall::open_create ? 3 : 2;
    case EMFILE:
      return 4;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case kShortWrite:
      return call == SystemCall::write ? 101 : 5;  // a full disk, or no room for a name
    case EROFS:
      return 150;  // write-protected
    case EIO:
      return 162;  // general failure
    default:
      return 5;  // access denied
  }
}

std::string failure_name(int failure) {
  return failure == kShortWrite ? "a short write" : strerrorname_np(failure);
}

class SystemCallSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(SystemCallSweep, EveryFailingCallStopsWithItsCodeOrIsRepeated) {
  Sweep sweep(GetParam());
  ASSERT_TRUE(sweep.ready());
  const Trace& trace = sweep.trace();
  for (int n = 0; n < trace.system_count; ++n) {
    const SystemCallRecord& call = trace.system[n];
    for (int failure : failures_by_call().at(call.call)) {
      if (failure == kShortWrite && call.count < 2) continue;  // one byte is written whole or not at all
      Fault fault{.level = Fault::Level::system,
                  .index = n,
                  .error = failure == kShortWrite ? ENOSPC : failure,
                  .short_write = failure == kShortWrite};
      Sweep::Expectation expected{.code = expected_code(call, failure),
                                  .failing_host_call = call.host_call,
                                  .written = sweep.written_before_system_call(n),
                                  .short_write = failure == kShortWrite};
      if (failure == kShortWrite) {
        uint32_t& written = expected.written[call.file];
        written = std::max(written, call.position + call.count / 2);
      }
      Outcome outcome = sweep.workspace().run(GetParam(), fault);
      sweep.check(outcome, expected,
                  "system call " + std::to_string(n) + " (" + name_of(call.call) + " " + call.file +
                      ", in host call " + std::to_string(call.host_call) + ") failing with " +
                      failure_name(failure));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, SystemCallSweep, testing::ValuesIn(cases_for(RenameSupport::no_replace, true)),
                         test_name);
// File systems that cannot rename without replacing: the host renames by a
// link and an unlink, or, without links, by a plain rename after its look-up.
INSTANTIATE_TEST_SUITE_P(LinkRename, SystemCallSweep,
                         testing::ValuesIn(cases_for(RenameSupport::links_only, false)), test_name);
INSTANTIATE_TEST_SUITE_P(PlainRename, SystemCallSweep,
                         testing::ValuesIn(cases_for(RenameSupport::plain_only, false)), test_name);

}  // namespace
}  // namespace sweep
