// What shells and scripts do to a program's standard descriptors: start it
// with some of them closed, or with standard output a pipe whose reader has
// gone or that is full. The files and the exit status must come out as in
// any other run; only the stop message may be lost.

#include <signal.h>
#include <unistd.h>

#include "content.h"

namespace faults {
namespace {

// --- Closed standard descriptors: no data file may take their place.

struct ClosedCase {
  std::string name;
  Program program;
  std::vector<int> closed;
  Listing before;
  int code;  // 0: a normal end
  Listing after;
};

void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

std::vector<ClosedCase> closed_cases() {
  const Bytes phone_book = phone_book_121(phone_book_texts());
  const Bytes settings_part = settings_section(settings_121_values());
  return {
      {"upgrade121_without_output", Program::upgrade121, {STDOUT_FILENO}, inputs_121(), 0, converted_121()},
      // The new settings file is the first file opened; the stop comes at the
      // phone book, an empty one, while that file is still open.
      {"upgrade121_stop_without_output",
       Program::upgrade121,
       {STDOUT_FILENO},
       {{"PALVORIN.INI", file(settings_121())}, {"PALVORIN.DAT", file("")}},
       100,
       {{"PV_121.INI", file(settings_121())},
        {"PV_121.DAT", file("")},
        {"PALVORIN.INI", file(whole_blocks(settings_part, SIZE_MAX))}}},
      {"upgradeold_without_any_standard_descriptor",
       Program::upgradeold,
       {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},
       inputs_old(),
       0,
       converted_old()},
      {"upgrade121_stop_without_any_standard_descriptor",
       Program::upgrade121,
       {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},
       {{"PALVORIN.INI", file(settings_121())}, {"PALVORIN.DAT", file("")}},
       100,
       {{"PV_121.INI", file(settings_121())},
        {"PV_121.DAT", file("")},
        {"PALVORIN.INI", file(whole_blocks(settings_part, SIZE_MAX))}}},
  };
}

class ClosedDescriptors : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedDescriptors, LeaveTheFilesAsAnyRunWould) {
  const ClosedCase& c = GetParam();
  ScratchDir scratch;
  put(scratch.path(), c.before);
  RunOptions options;
  options.closed = c.closed;
  Outcome outcome = run(c.program, scratch.path(), options);
  EXPECT_TRUE(outcome.exited && outcome.status == c.code) << ::testing::PrintToString(outcome);
  EXPECT_EQ(outcome.output, "") << "standard output was closed";
  EXPECT_TRUE(holds(scratch.path(), c.after));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedDescriptors, ::testing::ValuesIn(closed_cases()), ByCaseName());

struct ByProgramName {
  std::string operator()(const ::testing::TestParamInfo<Program>& tested) const { return program_name(tested.param); }
};

// --- A reader that has gone: the message is lost, the code stands.

class BrokenPipe : public ::testing::TestWithParam<Program> {};

TEST_P(BrokenPipe, ExitStatusIsTheCode) {
  ScratchDir scratch;  // empty: the run stops at its first rename
  RunOptions options;
  options.output_reader_gone = true;
  Outcome outcome = run(GetParam(), scratch.path(), options);
  EXPECT_TRUE(outcome.exited && outcome.status == 2) << ::testing::PrintToString(outcome);
  EXPECT_TRUE(holds(scratch.path(), {}));
}

INSTANTIATE_TEST_SUITE_P(Programs, BrokenPipe, ::testing::Values(Program::upgrade121, Program::upgradeold),
                         ByProgramName());

// --- Ctrl-Break while the stop message is being written: the end looked at
// the break flag before it began the message, so message and code stand.

class BreakDuringTheMessage : public ::testing::TestWithParam<Program> {};

TEST_P(BreakDuringTheMessage, KeepsTheMessageAndTheCode) {
  ScratchDir scratch;  // empty: the run stops at its first rename
  Terminal terminal;
  if (!terminal.error().empty()) GTEST_SKIP() << "no pseudo-terminal: " << terminal.error();
  RunOptions options;
  options.terminal = terminal.name();
  options.output_full = true;  // the message waits until the test reads
  ProgramRun run(GetParam(), scratch.path(), options);
  ASSERT_TRUE(eventually([&] { return run.sleeping(); })) << "the run never waited on its output";
  run.signal(SIGQUIT);
  Outcome outcome = run.wait();
  EXPECT_TRUE(stopped(outcome, 2, GetParam() == Program::upgrade121 ? "0121:0101" : "01D0:0101"));
  EXPECT_EQ(terminal.shown(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, BreakDuringTheMessage,
                         ::testing::Values(Program::upgrade121, Program::upgradeold),
                         ByProgramName());

}  // namespace
}  // namespace faults
