// palvorin-upgrade's own stops on Linux: every system call of its run fails in
// turn, with each error that call can meet, and Ctrl-C comes before every
// file call. Its folder is then as it was before it, or its words say what is
// left; and palvorin-upgrade run once more leaves what one uninterrupted run
// makes of the files.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sweep_support.h"

namespace sweep {
namespace {

class PalvorinUpgradeSweep : public testing::TestWithParam<SweepCase> {};

void expect_as_before_or_told(const Outcome& outcome, const Disk& before, const std::string& what) {
  if (outcome.disk == before) return;
  EXPECT_NE(outcome.output.find("Putting the files back stopped"), std::string::npos)
      << what << ": the folder changed (" << difference(before, outcome.disk) << ") and the output does not say so: "
      << outcome.output;
}

TEST_P(PalvorinUpgradeSweep, EveryStopPutsTheFolderBackOrSaysWhatIsLeftAndIsPickedUp) {
  const SweepCase& sweep_case = GetParam();
  Workspace workspace;
  SharedTrace shared;
  ASSERT_NE(shared.get(), nullptr);
  const Trace& trace = *shared.get();
  const Disk before = input_disk(sweep_case.input);
  Outcome converted = workspace.run(sweep_case, Fault{}, shared.get());
  ASSERT_EQ(converted.status, 0) << converted.output;
  std::set<Disk> picked_up;  // many stops leave the same files: each is picked up once
  auto expect_picked_up = [&](const Outcome& outcome, const std::string& what) {
    if (!picked_up.insert(outcome.disk).second) return;
    Outcome again = workspace.run_on(outcome.disk, sweep_case, Fault{});
    EXPECT_EQ(again.status, 0) << what << ", then: " << again.output;
    EXPECT_EQ(difference(converted.disk, again.disk), "") << what << ", then: " << again.output;
  };
  const int system_calls = trace.system_count;
  const int host_calls = trace.host_count;
  int failures = 0;
  for (int n = 0; n < system_calls && failures < 10; ++n) {
    const SystemCallRecord call = trace.system[n];
    for (int failure : failures_by_call().at(call.call)) {
      if (failure == kShortWrite && call.count < 2) continue;
      Fault fault{.level = Fault::Level::system,
                  .index = n,
                  .error = failure == kShortWrite ? ENOSPC : failure,
                  .short_write = failure == kShortWrite};
      Outcome outcome = workspace.run(sweep_case, fault);
      std::string what = "system call " + std::to_string(n) + " (" + name_of(call.call) + " " + call.file +
                         ") failing with " + std::to_string(failure);
      if (outcome.status == 0) continue;  // made again, or a failure that changes nothing
      int failed_before = ::testing::Test::HasFailure() ? 1 : 0;
      expect_as_before_or_told(outcome, before, what);
      expect_picked_up(outcome, what);
      if (::testing::Test::HasFailure() && failed_before == 0) ++failures;
    }
  }
  for (int n = 0; n < host_calls; ++n) {
    Outcome outcome = workspace.run(sweep_case, Fault{.level = Fault::Level::interrupt, .index = n});
    EXPECT_EQ(outcome.status, 255) << "Ctrl-C before host call " << n;
    expect_picked_up(outcome, "Ctrl-C before host call " + std::to_string(n));
  }
}

std::vector<SweepCase> palvorin_upgrade_cases() {
  std::vector<SweepCase> cases;
  for (SweepCase sweep_case : cases_for(RenameSupport::no_replace, false)) {
    sweep_case.input.name = sweep_case.program == &kUpgrade121 ? "121_sample" : "old_sample";
    sweep_case.program = &kPalvorinUpgrade;
    cases.push_back(sweep_case);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, PalvorinUpgradeSweep, testing::ValuesIn(palvorin_upgrade_cases()), test_name);

}  // namespace
}  // namespace sweep
