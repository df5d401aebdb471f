// The error stop and the normal end, on a host table whose exit jumps back
// into the test.

#include <setjmp.h>

#include "check.h"
#include "host.h"
#include "test_support.h"

namespace {

struct Ending {
  std::string output;
  int status = -1;
  int break_ends_shown = 0;
  int exits = 0;
  bool break_noted = false;
  int break_readings = 0;
  bool break_after_first_reading = false;  // Ctrl-Break comes while the end is under way
  jmp_buf back;
} ending;

const Host kEndingHost = {
    .open_for_reading = nullptr,
    .open_for_update = nullptr,
    .create = nullptr,
    .read = nullptr,
    .write = nullptr,
    .seek = nullptr,
    .close = nullptr,
    .rename = nullptr,
    .remove = nullptr,
    .start = nullptr,
    .write_output = [](const char* bytes, unsigned count) { ending.output.append(bytes, count); },
    .break_noted =
        [] {
          bool noted = ending.break_noted;
          if (++ending.break_readings == 1 && ending.break_after_first_reading) ending.break_noted = true;
          return noted;
        },
    .show_break_end = [] { ++ending.break_ends_shown; },
    .exit =
        [](int status) {
          ending.status = status;
          ++ending.exits;
          longjmp(ending.back, 1);
        },
};

constexpr Code kNormalEnd = kSuccess;

struct EndCase {
  const char* name;
  bool break_noted;
  Code code;  // kNormalEnd: normal_end
  Place place;
  std::string output;
  int status;
};

const EndCase kEndCases[] = {
    {"missing_file", false, kFileNotFound, {0x0121, 0x002A}, "Runtime error 002 at 0121:002A.\r\n", 2},
    {"full_disk", false, kDiskWriteShort, {0x0121, 0x1215}, "Runtime error 101 at 0121:1215.\r\n", 101},
    {"largest_code_and_place", false, 254, {0xFFFF, 0xFFFF}, "Runtime error 254 at FFFF:FFFF.\r\n", 254},
    {"uppercase_hex_digits", false, kAccessDenied, {0x01D0, 0xABCD}, "Runtime error 005 at 01D0:ABCD.\r\n", 5},
    {"device_error", false, kGeneralFailure, {0x0000, 0x0010}, "Runtime error 162 at 0000:0010.\r\n", 162},
    {"normal_end", false, kNormalEnd, {}, "", 0},
    {"stop_after_ctrl_break", true, kFileNotFound, {0x0121, 0x002A}, "", 255},
    {"normal_end_after_ctrl_break", true, kNormalEnd, {}, "", 255},
};

class EndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ending = Ending{};
    host = &kEndingHost;
  }
  void TearDown() override { host = saved_; }

 private:
  const Host* saved_ = host;
};

class ProgramEnd : public EndingTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ProgramEnd, WritesOnlyTheMessageAndExitsWithTheStatus) {
  const EndCase& c = GetParam();
  ending.break_noted = c.break_noted;
  if (setjmp(ending.back) == 0) {
    if (c.code == kNormalEnd) normal_end();
    error_stop(c.code, c.place);
  }
  EXPECT_EQ(ending.exits, 1);
  EXPECT_EQ(ending.status, c.status);
  EXPECT_EQ(ending.output, c.output);
  EXPECT_EQ(ending.break_ends_shown, c.break_noted ? 1 : 0);
  EXPECT_EQ(ending.break_readings, 1);
  if (!c.output.empty()) {
    EXPECT_EQ(ending.output.size(), 33u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramEnd, ::testing::ValuesIn(kEndCases), CaseName());

// Every message that names a code writes it with this one function.
TEST(Codes, AreWrittenAsThreeDigits) {
  const std::pair<Code, const char*> kCases[] = {
      {0, "000"}, {2, "002"}, {17, "017"}, {99, "099"}, {100, "100"}, {162, "162"}, {255, "255"},
  };
  for (const auto& [code, text] : kCases) {
    char digits[4] = {};
    write_code_digits(code, digits);
    EXPECT_STREQ(digits, text);
  }
}

// The codes are the numbers users are told (README, the manual pages).
TEST(Codes, AreTheNumbersUsersAreTold) {
  EXPECT_EQ(kFileNotFound, 2);
  EXPECT_EQ(kPathNotFound, 3);
  EXPECT_EQ(kTooManyOpenFiles, 4);
  EXPECT_EQ(kAccessDenied, 5);
  EXPECT_EQ(kNotSameDevice, 17);
  EXPECT_EQ(kReadPastEnd, 100);
  EXPECT_EQ(kDiskWriteShort, 101);
  EXPECT_EQ(kFileNotSetUp, 102);
  EXPECT_EQ(kFileNotOpen, 103);
  EXPECT_EQ(kFileNotOpenForReading, 104);
  EXPECT_EQ(kFileNotOpenForWriting, 105);
  EXPECT_EQ(kInvalidNumber, 106);
  EXPECT_EQ(kWriteProtected, 150);
  EXPECT_EQ(kDriveNotReady, 152);
  EXPECT_EQ(kGeneralFailure, 162);
  EXPECT_EQ(kKeyboardInterrupt, 255);
}

// A Ctrl-Break that comes after the end has looked at the flag, while the
// stop message is being written, changes neither the message nor the code.
TEST_F(EndingTest, BreakAfterTheFlagWasReadChangesNothing) {
  ending.break_after_first_reading = true;
  if (setjmp(ending.back) == 0) error_stop(kFileNotFound, Place{0x0121, 0x0101});
  EXPECT_EQ(ending.output, "Runtime error 002 at 0121:0101.\r\n");
  EXPECT_EQ(ending.status, 2);
  EXPECT_EQ(ending.break_ends_shown, 0);
}

// The place of a check reads as its step and operation in decimal digits.
TEST(StepPlace, ReadsAsStepAndOperation) {
  EXPECT_EQ(step_place(1, 1), 0x0101);
  EXPECT_EQ(step_place(9, 8), 0x0908);
  EXPECT_EQ(step_place(12, 25), 0x1225);
  EXPECT_EQ(step_place(13, 1), 0x1301);
}

TEST_F(EndingTest, CheckStopsOnlyOnFailure) {
  if (setjmp(ending.back) == 0) {
    check(kSuccess, Place{0x0121, 1});
    EXPECT_EQ(ending.exits, 0);
    check(kTooManyOpenFiles, Place{0x0121, 2});
  }
  EXPECT_EQ(ending.output, "Runtime error 004 at 0121:0002.\r\n");
  EXPECT_EQ(ending.status, 4);
}

}  // namespace
