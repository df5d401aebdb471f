// Every file call that a full run makes through the host table fails in turn,
// with each code that call can give: the run must stop there with that code
// and leave the user's files standing.

#include <gtest/gtest.h>

#include <string>

#include "sweep_support.h"

namespace sweep {
namespace {

// The codes a host may report for each call: file system errors, a full disk
// for writes, device errors.
const std::map<HostCall, std::vector<int>> kCodesByCall = {
    {HostCall::open_for_reading, {2, 4, 5, 162}},
    {HostCall::open_for_update, {2, 4, 5, 162}},
    {HostCall::create, {4, 5, 150}},
    {HostCall::read, {5, 162}},
    {HostCall::write, {101, 5, 150}},
    {HostCall::seek, {5, 162}},
    {HostCall::close, {5, 162}},
    {HostCall::rename, {2, 5, 162}},
};

class HostCallSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(HostCallSweep, EveryFailingCallStopsWithItsCodeAndKeepsTheFiles) {
  Sweep sweep(GetParam());
  ASSERT_TRUE(sweep.ready());
  const Trace& trace = sweep.trace();
  for (int n = 0; n < trace.host_count; ++n) {
    const HostCallRecord& call = trace.host[n];
    for (int code : kCodesByCall.at(call.call)) {
      Fault fault{.level = Fault::Level::host, .index = n, .code = code};
      Outcome outcome = sweep.workspace().run(GetParam(), fault);
      sweep.check(outcome, {.code = code, .failing_host_call = n, .written = sweep.written_before_host_call(n)},
                  "host call " + std::to_string(n) + " (" + name_of(call.call) + " " + call.file +
                      ") failing with " + std::to_string(code));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, HostCallSweep, testing::ValuesIn(cases_for(RenameSupport::no_replace, true)),
                         test_name);

}  // namespace
}  // namespace sweep
