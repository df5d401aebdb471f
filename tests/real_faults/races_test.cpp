// Two copies of a program started together in one directory: the rename that
// never replaces a file lets exactly one of them convert; the other stops at
// its first rename, and no byte of the originals is lost.

#include <fcntl.h>
#include <unistd.h>

#include "content.h"

namespace faults {
namespace {

constexpr int kRounds = 25;

struct RaceCase {
  Program program;
  std::string segment;
  Listing before;
  Listing after;
};

void PrintTo(const RaceCase& c, std::ostream* out) { *out << program_name(c.program); }

class Race : public ::testing::TestWithParam<RaceCase> {};

TEST_P(Race, ExactlyOneOfTwoCopiesConverts) {
  const RaceCase& c = GetParam();
  // A run with nothing to rename shows the place of the first rename's check.
  ScratchDir empty;
  Outcome nothing_to_rename = run(c.program, empty.path());
  ASSERT_TRUE(stopped(nothing_to_rename, 2, c.segment));
  const std::string first_rename = place_of(nothing_to_rename.output);

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchDir scratch;
    put(scratch.path(), c.before);
    int gate[2];
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
    RunOptions options;
    options.gate = gate[0];
    ProgramRun first(c.program, scratch.path(), options);
    ProgramRun second(c.program, scratch.path(), options);
    ASSERT_EQ(write(gate[1], "go", 2), 2);  // one byte lets each copy start
    close(gate[0]);
    close(gate[1]);
    Outcome outcomes[] = {first.wait(), second.wait()};

    int winners = 0;
    for (const Outcome& outcome : outcomes) {
      if (ended_quietly(outcome, 0)) {
        ++winners;
      } else {
        EXPECT_TRUE(outcome.status == 2 || outcome.status == 5) << ::testing::PrintToString(outcome);
        EXPECT_TRUE(stopped(outcome, outcome.status, c.segment));
        EXPECT_EQ(place_of(outcome.output), first_rename);
      }
    }
    EXPECT_EQ(winners, 1);
    ASSERT_TRUE(holds(scratch.path(), c.after));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Race,
                         ::testing::Values(RaceCase{Program::upgrade121, "0121", inputs_121(), converted_121()},
                                           RaceCase{Program::upgradeold, "01D0", inputs_old(), converted_old()}),
                         [](const ::testing::TestParamInfo<RaceCase>& tested) {
                           return std::string(program_name(tested.param.program));
                         });

}  // namespace
}  // namespace faults
