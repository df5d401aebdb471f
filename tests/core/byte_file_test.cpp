// Byte files: one host request per byte, reading past the end, writing beyond
// it, and read-only files.

#include "byte_file.h"
#include "core_test.h"

namespace {

struct ReadAtCase {
  const char* name;
  size_t file_size;
  uint32_t position;
  Code expected;
};

const ReadAtCase kReadAtCases[] = {
    {"first_byte", 3, 0, kSuccess},
    {"last_byte", 3, 2, kSuccess},
    {"at_the_end", 3, 3, kReadPastEnd},
    {"beyond_the_end", 3, 1000, kReadPastEnd},
    {"empty_file", 0, 0, kReadPastEnd},
    {"far_beyond_the_end", 3, 0xFFFFFFFFu, kReadPastEnd},
};

class ReadAt : public CoreTest, public ::testing::WithParamInterface<ReadAtCase> {};

TEST_P(ReadAt, ReadsTheByteOrFailsWith100AndPositionChangesNothing) {
  const std::string content = std::string("xyz").substr(0, GetParam().file_size);
  write_file("F.DAT", content);
  ByteFile file{};
  ASSERT_EQ(file.open("F.DAT"), kSuccess);
  EXPECT_EQ(file.position(GetParam().position), kSuccess);
  unsigned char byte = 99;
  EXPECT_EQ(file.read_byte(byte), GetParam().expected);
  if (GetParam().expected == kSuccess) {
    EXPECT_EQ(byte, static_cast<unsigned char>(content[GetParam().position]));
  }
  EXPECT_EQ(file.close(), kSuccess);
  EXPECT_EQ(read_file("F.DAT"), content);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAt, ::testing::ValuesIn(kReadAtCases), CaseName());

TEST_F(CoreTest, ByteFileReadsOnToTheEnd) {
  write_file("F.DAT", "ab");
  ByteFile file{};
  ASSERT_EQ(file.open("F.DAT"), kSuccess);
  unsigned char byte = 0;
  EXPECT_EQ(file.read_byte(byte), kSuccess);
  EXPECT_EQ(byte, 'a');
  EXPECT_EQ(file.read_byte(byte), kSuccess);
  EXPECT_EQ(byte, 'b');
  EXPECT_EQ(file.read_byte(byte), kReadPastEnd);
  EXPECT_EQ(reads(), (std::vector<unsigned>{1, 1, 1}));
  EXPECT_EQ(file.close(), kSuccess);
}

TEST_F(CoreTest, EveryByteWrittenReachesTheFileAtOnce) {
  ByteFile file{};
  ASSERT_EQ(file.create("F.DAT"), kSuccess);
  for (char byte : std::string("pqr")) {
    ASSERT_EQ(file.write_byte(static_cast<unsigned char>(byte)), kSuccess);
    EXPECT_EQ(size_on_disk("F.DAT"), static_cast<off_t>(writes().size()));
  }
  ASSERT_EQ(file.position(1), kSuccess);
  ASSERT_EQ(file.write_byte('Q'), kSuccess);
  EXPECT_EQ(writes(), (std::vector<unsigned>{1, 1, 1, 1}));
  EXPECT_EQ(read_file("F.DAT"), "pQr") << "before close";
  EXPECT_EQ(file.close(), kSuccess);
}

TEST_F(CoreTest, WritingBeyondTheEndLengthensTheFile) {
  std::string content(572, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  write_file("F.DAT", content);
  ByteFile file{};
  ASSERT_EQ(file.open("F.DAT"), kSuccess);
  ASSERT_EQ(file.position(600), kSuccess);
  ASSERT_EQ(file.write_byte('X'), kSuccess);
  EXPECT_EQ(file.close(), kSuccess);
  std::string after = read_file("F.DAT");
  ASSERT_EQ(after.size(), 601u);
  EXPECT_EQ(after.substr(0, 572), content);
  EXPECT_EQ(after[600], 'X');
}

TEST_F(CoreTest, ShortByteWriteFailsWith101) {
  ByteFile file{};
  ASSERT_EQ(file.create("F.DAT"), kSuccess);
  wrapper.write_limit = 0;
  EXPECT_EQ(file.write_byte('x'), kDiskWriteShort);
  EXPECT_EQ(file.close(), kSuccess);
}

TEST_F(CoreTest, ReadOnlyFileOpensOnlyForReading) {
  write_file("RO.DAT", "abc", 0444);
  ByteFile file{};
  EXPECT_EQ(file.open("RO.DAT"), kAccessDenied);
  EXPECT_EQ(file.create("RO.DAT"), kAccessDenied);
  ASSERT_EQ(file.open_for_reading("RO.DAT"), kSuccess);
  unsigned char byte = 0;
  EXPECT_EQ(file.read_byte(byte), kSuccess);
  EXPECT_EQ(byte, 'a');
  EXPECT_EQ(file.write_byte('z'), kAccessDenied);
  EXPECT_EQ(file.close(), kSuccess);
  EXPECT_EQ(read_file("RO.DAT"), "abc");
}

}  // namespace
