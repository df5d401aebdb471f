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
    {HostCall::remove, {2, 5, 162}},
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

// Ctrl-C just before each host call: the run ends at once with 255 and no
// message, the files as a stop there would leave them.
TEST_P(HostCallSweep, CtrlCBeforeEveryCallEndsWith255AndKeepsTheFiles) {
  Sweep sweep(GetParam());
  ASSERT_TRUE(sweep.ready());
  const Trace& trace = sweep.trace();
  for (int n = 0; n <= trace.host_count; ++n) {
    Outcome outcome = sweep.workspace().run(GetParam(), Fault{.level = Fault::Level::interrupt, .index = n});
    if (n == trace.host_count) {
      // After the last call the run has ended normally.
      EXPECT_EQ(outcome.status, 0);
      continue;
    }
    sweep.check(outcome, {.code = 255, .failing_host_call = n, .written = sweep.written_before_host_call(n)},
                "Ctrl-C before host call " + std::to_string(n));
  }
}

// Step 7 of upgradeold closes "PV_OLD.INI" before the new settings file: when
// that first close fails, the new file was never closed and holds only its
// whole blocks, not the part block that its close would have written.
TEST(UpgradeOldStep7, ClosingTheOldSettingsFailsBeforeTheNewFileIsClosed) {
  SweepCase long_old = cases_for(RenameSupport::no_replace, true)[3];
  ASSERT_EQ(long_old.program, &kUpgradeOld);
  Sweep sweep(long_old);
  ASSERT_TRUE(sweep.ready());
  const Trace& trace = sweep.trace();
  int close = 0;
  while (close < trace.host_count &&
         !(trace.host[close].call == HostCall::close && std::string(trace.host[close].file) == "PV_OLD.INI")) {
    ++close;
  }
  ASSERT_LT(close, trace.host_count);
  Outcome outcome = sweep.workspace().run(long_old, Fault{.level = Fault::Level::host, .index = close, .code = 162});
  EXPECT_EQ(outcome.status, 162);
  EXPECT_EQ(outcome.output, "Runtime error 162 at 01D0:0701.\r\n");
  std::string converted = sweep.clean_disk().at("PALVORIN.INI");
  ASSERT_GT(converted.size() % 128, 0u) << "the new settings file should end in a part block";
  EXPECT_EQ(outcome.disk.at("PALVORIN.INI"), converted.substr(0, converted.size() / 128 * 128));
  EXPECT_EQ(outcome.disk.at("PALVORIN.DAT"), long_old.input.phone_book);
}

INSTANTIATE_TEST_SUITE_P(Runs, HostCallSweep, testing::ValuesIn(cases_for(RenameSupport::no_replace, true)),
                         test_name);

}  // namespace
}  // namespace sweep
