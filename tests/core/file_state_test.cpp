// File objects in the wrong state, and opening through an object still open.

#include "byte_file.h"
#include "core_test.h"
#include "text_file.h"

namespace {

struct StateCase {
  const char* name;
  Code (*operation)();
  Code expected;
};

Code read_line_of(TextFile& file) {
  String255 line{};
  return file.read_line(line);
}

Code read_integer_of(TextFile& file) {
  int32_t value = 0;
  return file.read_integer(value);
}

// Runs operation on a text file object, then closes it if it is still open.
template <typename Operation>
Code on_text_file(void (*prepare)(TextFile&), Operation operation) {
  TextFile file{};
  prepare(file);
  Code code = operation(file);
  if (file.state != TextFile::State::closed) file.close();
  return code;
}

// How the text file object is prepared.
void never_opened(TextFile&) {}
void reading(TextFile& f) {
  write_file("IN.TXT", "1\r\n");
  f.open_for_reading("IN.TXT");
}
void writing(TextFile& f) { f.create_for_writing("OUT.TXT"); }
void failed_open(TextFile& f) { f.open_for_reading("MISSING.TXT"); }
void closed_after_use(TextFile& f) {
  f.create_for_writing("OUT.TXT");
  f.close();
}

Code closed_byte_file(Code (*operation)(ByteFile&)) {
  ByteFile file{};
  return operation(file);
}

Code byte_file_closed_after_use(Code (*operation)(ByteFile&)) {
  ByteFile file{};
  file.create("F.DAT");
  file.close();
  return operation(file);
}

const StateCase kStateCases[] = {
    {"close_never_opened_text_file", [] { return on_text_file(never_opened, [](TextFile& f) { return f.close(); }); }, kFileNotOpen},
    {"close_text_file_twice", [] { return on_text_file(closed_after_use, [](TextFile& f) { return f.close(); }); }, kFileNotOpen},
    {"close_closed_byte_file", [] { return closed_byte_file([](ByteFile& f) { return f.close(); }); }, kFileNotOpen},
    {"position_closed_byte_file", [] { return closed_byte_file([](ByteFile& f) { return f.position(0); }); }, kFileNotOpen},
    {"read_byte_closed_byte_file", [] { return closed_byte_file([](ByteFile& f) { unsigned char b; return f.read_byte(b); }); }, kFileNotOpen},
    {"write_byte_closed_byte_file", [] { return closed_byte_file([](ByteFile& f) { return f.write_byte('x'); }); }, kFileNotOpen},
    {"read_byte_after_close", [] { return byte_file_closed_after_use([](ByteFile& f) { unsigned char b; return f.read_byte(b); }); }, kFileNotOpen},
    {"write_byte_after_close", [] { return byte_file_closed_after_use([](ByteFile& f) { return f.write_byte('x'); }); }, kFileNotOpen},
    {"read_line_never_opened", [] { return on_text_file(never_opened, read_line_of); }, kFileNotOpenForReading},
    {"read_integer_never_opened", [] { return on_text_file(never_opened, read_integer_of); }, kFileNotOpenForReading},
    {"read_integer_and_end_line_never_opened", [] { return on_text_file(never_opened, [](TextFile& f) { int32_t v; return f.read_integer_and_end_line(v); }); }, kFileNotOpenForReading},
    {"read_line_on_writer", [] { return on_text_file(writing, read_line_of); }, kFileNotOpenForReading},
    {"read_integer_on_writer", [] { return on_text_file(writing, read_integer_of); }, kFileNotOpenForReading},
    {"read_line_after_failed_open", [] { return on_text_file(failed_open, read_line_of); }, kFileNotOpenForReading},
    {"read_line_after_close", [] { return on_text_file(closed_after_use, read_line_of); }, kFileNotOpenForReading},
    {"write_line_never_opened", [] { return on_text_file(never_opened, [](TextFile& f) { return f.write_line({"x"}); }); }, kFileNotOpenForWriting},
    {"write_line_on_reader", [] { return on_text_file(reading, [](TextFile& f) { return f.write_line({"x"}); }); }, kFileNotOpenForWriting},
    {"write_line_after_close", [] { return on_text_file(closed_after_use, [](TextFile& f) { return f.write_line(); }); }, kFileNotOpenForWriting},
};

class WrongState : public CoreTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(WrongState, FailsWithItsCode) { EXPECT_EQ(GetParam().operation(), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Cases, WrongState, ::testing::ValuesIn(kStateCases), CaseName());

TEST_F(CoreTest, OpeningThroughAnOpenTextFileClosesItFirst) {
  TextFile file{};
  ASSERT_EQ(file.create_for_writing("A.TXT"), kSuccess);
  ASSERT_EQ(file.write_line({"first"}), kSuccess);
  ASSERT_EQ(file.create_for_writing("B.TXT"), kSuccess);
  EXPECT_EQ(read_file("A.TXT"), "first\r\n");
  ASSERT_EQ(file.open_for_reading("A.TXT"), kSuccess);
  EXPECT_EQ(read_file("B.TXT"), "");
  String255 line{};
  EXPECT_EQ(file.read_line(line), kSuccess);
  EXPECT_EQ(text_of(line), "first");
  EXPECT_EQ(file.close(), kSuccess);
}

TEST_F(CoreTest, FailedOpenLeavesTheByteFileClosed) {
  ByteFile file{};
  EXPECT_EQ(file.open("MISSING.DAT"), kFileNotFound);
  EXPECT_EQ(file.write_byte('x'), kFileNotOpen);
}

}  // namespace
