// Writing text files: the items of a line, the 128-byte blocks, short writes
// and closing.

#include "core_test.h"
#include "text_file.h"

namespace {

// --- write_line items ------------------------------------------------------

struct LineCase {
  const char* name;
  Code (*write)(TextFile& file);
  std::string bytes;
};

String255 string_of(const char* text) {
  String255 string{};
  string.append(text);
  return string;
}

const LineCase kLineCases[] = {
    {"no_items", [](TextFile& f) { return f.write_line(); }, "\r\n"},
    {"items_joined_without_spaces", [](TextFile& f) { return f.write_line({"Number", 3, '=', ""}); }, "Number3=\r\n"},
    {"string_item", [](TextFile& f) { return f.write_line({string_of("ab c"), '!'}); }, "ab c!\r\n"},
    {"control_characters_unchanged", [](TextFile& f) { return f.write_line({"a\nb\x1a", '\r'}); }, "a\nb\x1a\r\r\n"},
    {"zero", [](TextFile& f) { return f.write_line({0}); }, "0\r\n"},
    {"positive", [](TextFile& f) { return f.write_line({1200}); }, "1200\r\n"},
    {"negative", [](TextFile& f) { return f.write_line({-5}); }, "-5\r\n"},
    {"largest", [](TextFile& f) { return f.write_line({32767}); }, "32767\r\n"},
    {"smallest", [](TextFile& f) { return f.write_line({-32768}); }, "-32768\r\n"},
    {"low_16_bits_of_65535", [](TextFile& f) { return f.write_line({65535}); }, "-1\r\n"},
    {"low_16_bits_of_32768", [](TextFile& f) { return f.write_line({32768}); }, "-32768\r\n"},
    {"low_16_bits_of_65536", [](TextFile& f) { return f.write_line({65536}); }, "0\r\n"},
    {"low_16_bits_of_70000", [](TextFile& f) { return f.write_line({70000}); }, "4464\r\n"},
    {"low_16_bits_of_minus_65537", [](TextFile& f) { return f.write_line({-65537}); }, "-1\r\n"},
};

class WriteLine : public CoreTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(WriteLine, WritesTheItemsThenCrLf) {
  TextFile file{};
  ASSERT_EQ(file.create_for_writing("OUT.TXT"), kSuccess);
  EXPECT_EQ(GetParam().write(file), kSuccess);
  EXPECT_EQ(file.close(), kSuccess);
  EXPECT_EQ(read_file("OUT.TXT"), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteLine, ::testing::ValuesIn(kLineCases), CaseName());

TEST_F(CoreTest, LineLongerThan255IsWrittenWhole) {
  std::string long_text(400, 'q');
  TextFile file{};
  ASSERT_EQ(file.create_for_writing("OUT.TXT"), kSuccess);
  EXPECT_EQ(file.write_line({long_text.c_str()}), kSuccess);
  EXPECT_EQ(file.close(), kSuccess);
  EXPECT_EQ(read_file("OUT.TXT"), long_text + "\r\n");
}

// --- blocks ----------------------------------------------------------------

struct BlockCase {
  const char* name;
  size_t bytes;  // written, line end included
  off_t on_disk_before_close;
};

const BlockCase kBlockCases[] = {
    {"bytes_100", 100, 0},   {"bytes_127", 127, 0},   {"bytes_128", 128, 128},
    {"bytes_255", 255, 128}, {"bytes_256", 256, 256}, {"bytes_300", 300, 256},
};

class Blocks : public CoreTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(Blocks, OnlyWholeBlocksReachTheFileUntilClose) {
  std::string text(GetParam().bytes - 2, 't');
  TextFile file{};
  ASSERT_EQ(file.create_for_writing("OUT.TXT"), kSuccess);
  ASSERT_EQ(file.write_line({text.c_str()}), kSuccess);
  EXPECT_EQ(size_on_disk("OUT.TXT"), GetParam().on_disk_before_close);
  EXPECT_EQ(file.close(), kSuccess);
  EXPECT_EQ(read_file("OUT.TXT"), text + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, Blocks, ::testing::ValuesIn(kBlockCases), CaseName());

TEST_F(CoreTest, BlocksFillAcrossLines) {
  TextFile file{};
  ASSERT_EQ(file.create_for_writing("OUT.TXT"), kSuccess);
  for (int i = 0; i < 13; ++i) ASSERT_EQ(file.write_line({"12345678"}), kSuccess);  // 130 bytes
  EXPECT_EQ(size_on_disk("OUT.TXT"), 128);
  EXPECT_EQ(writes(), (std::vector<unsigned>{128}));
  EXPECT_EQ(file.close(), kSuccess);
  EXPECT_EQ(writes(), (std::vector<unsigned>{128, 2}));
  EXPECT_EQ(size_on_disk("OUT.TXT"), 130);
}

// --- short writes ----------------------------------------------------------

TEST_F(CoreTest, ShortBlockWriteFailsWith101AndTheRestOfTheLineIsNotWritten) {
  TextFile file{};
  ASSERT_EQ(file.create_for_writing("OUT.TXT"), kSuccess);
  wrapper.write_limit = 100;
  std::string first(127, 'a');
  // The character item fills the block; its write comes up short.
  EXPECT_EQ(file.write_line({first.c_str(), 'b', "ccc", 42}), kDiskWriteShort);
  wrapper.write_limit = HostWrapper::kNoLimit;
  EXPECT_EQ(file.close(), kSuccess);
  EXPECT_EQ(writes(), (std::vector<unsigned>{128})) << "nothing after the failed item reached the buffer";
  EXPECT_EQ(read_file("OUT.TXT"), std::string(100, 'a'));
}

// --- close -----------------------------------------------------------------

struct CloseCase {
  const char* name;
  unsigned write_limit;
  Code close_code;
  Code expected;
};

const CloseCase kCloseCases[] = {
    {"both_succeed", 1000, kSuccess, kSuccess},
    {"short_flush", 2, kSuccess, kDiskWriteShort},
    {"nothing_flushed", 0, kSuccess, kDiskWriteShort},
    {"closing_fails", 1000, kGeneralFailure, kGeneralFailure},
    {"both_fail_closing_code_wins", 0, kDriveNotReady, kDriveNotReady},
};

class CloseWriter : public CoreTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWriter, FlushesClosesAndLeavesTheObjectClosed) {
  TextFile file{};
  ASSERT_EQ(file.create_for_writing("OUT.TXT"), kSuccess);
  ASSERT_EQ(file.write_line({"abc"}), kSuccess);
  wrapper.write_limit = GetParam().write_limit;
  if (GetParam().close_code != kSuccess) wrapper.fail_next_calls(HostCall::close, GetParam().close_code);
  EXPECT_EQ(file.close(), GetParam().expected);
  EXPECT_EQ(writes(), (std::vector<unsigned>{5}));
  wrapper.clear_failures();
  EXPECT_EQ(file.close(), kFileNotOpen);
  EXPECT_EQ(file.write_line({"x"}), kFileNotOpenForWriting);
  EXPECT_EQ(read_file("OUT.TXT"), std::string("abc\r\n").substr(0, std::min(5u, GetParam().write_limit)));
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseWriter, ::testing::ValuesIn(kCloseCases), CaseName());

}  // namespace
