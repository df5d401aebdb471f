// Reading text files: lines, the end mark, and whole numbers.

#include "core_test.h"
#include "text_file.h"

namespace {

const std::string kControls = [] {
  std::string controls;
  for (int c = 0; c <= 32; ++c) {
    if (c != 26) controls += static_cast<char>(c);
  }
  return controls;
}();

std::string repeat(const std::string& text, size_t times) {
  std::string result;
  while (times-- > 0) result += text;
  return result;
}

std::string a(size_t count) { return std::string(count, 'a'); }

// --- read_line -------------------------------------------------------------

struct LinesCase {
  const char* name;
  std::string content;
  std::vector<std::string> lines;  // then only empty lines, and the number 0
};

const LinesCase kLinesCases[] = {
    {"empty_file", "", {}},
    {"cr_lf", "abc\r\ndef\r\n", {"abc", "def"}},
    {"cr_alone", "abc\rdef\r", {"abc", "def"}},
    {"last_line_without_line_end", "abc\r\ndef", {"abc", "def"}},
    {"cr_cr_lf_is_an_empty_line", "abc\r\r\ndef", {"abc", "", "def"}},
    {"cr_lf_lf_keeps_the_second_lf", "abc\r\n\ndef", {"abc", "\ndef"}},
    {"lone_lf_is_a_character", "ab\ncd\r\nef", {"ab\ncd", "ef"}},
    {"lf_only_file_is_one_line", "ab\ncd\n", {"ab\ncd\n"}},
    {"lf_only_file_is_cut_at_255", repeat("abc\n", 100), {repeat("abc\n", 64).substr(0, 255)}},
    {"nul_is_a_character", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    {"ctrl_z_ends_the_line_and_all_reading", "ab\x1a" "cd 12\r\n34\r\n", {"ab"}},
    {"ctrl_z_at_line_start", "ab\r\n\x1a" "cd\r\n", {"ab"}},
    {"ctrl_z_between_cr_and_lf", "ab\r\x1a\ncd", {"ab"}},
    {"line_of_255", a(255) + "\r\nnext", {a(255), "next"}},
    {"line_of_256_loses_its_last", a(255) + "b\r\nnext", {a(255), "next"}},
    {"line_of_300_rest_skipped", a(255) + repeat("b", 45) + "\r\nnext\r\n", {a(255), "next"}},
    {"skipping_the_rest_stops_at_ctrl_z", a(260) + "\x1a\r\nnext", {a(255)}},
    {"cr_last_in_block_lf_first_in_next", a(127) + "\r\nnext", {a(127), "next"}},
    {"line_end_first_in_next_block", a(128) + "\r\nnext", {a(128), "next"}},
    {"line_across_two_block_boundaries", "x\r\n" + a(250) + "\r\nnext", {"x", a(250), "next"}},
    {"ctrl_z_first_in_next_block", a(126) + "\r\n\x1a" "next", {a(126)}},
};

class ReadLine : public CoreTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ReadLine, GivesTheLinesThenEmptyLinesAtTheEndMark) {
  write_file("IN.TXT", GetParam().content);
  TextFile file{};
  ASSERT_EQ(file.open_for_reading("IN.TXT"), kSuccess);
  std::vector<std::string> expected = GetParam().lines;
  expected.resize(expected.size() + 3);  // the end mark stays
  std::vector<std::string> lines;
  for (size_t i = 0; i < expected.size(); ++i) {
    String255 line{};
    ASSERT_EQ(file.read_line(line), kSuccess) << "line " << i + 1;
    lines.push_back(text_of(line));
  }
  EXPECT_EQ(lines, expected);
  int32_t value = 99;
  EXPECT_EQ(file.read_integer(value), kSuccess);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(file.close(), kSuccess);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadLine, ::testing::ValuesIn(kLinesCases), CaseName());

TEST_F(CoreTest, ReadsTheFileIn128ByteBlocks) {
  write_file("IN.TXT", a(300) + "\r\n");
  TextFile file{};
  ASSERT_EQ(file.open_for_reading("IN.TXT"), kSuccess);
  String255 line{};
  ASSERT_EQ(file.read_line(line), kSuccess);
  EXPECT_EQ(reads(), (std::vector<unsigned>{128, 128, 128}));
  EXPECT_EQ(file.close(), kSuccess);
}

TEST_F(CoreTest, FailedBlockReadFailsTheReadWithItsCode) {
  write_file("IN.TXT", "abc\r\n");
  TextFile file{};
  ASSERT_EQ(file.open_for_reading("IN.TXT"), kSuccess);
  wrapper.fail_next_calls(HostCall::read, kGeneralFailure);
  String255 line{};
  EXPECT_EQ(file.read_line(line), kGeneralFailure);
  EXPECT_EQ(line.length, 0);
  int32_t value = 99;
  EXPECT_EQ(file.read_integer(value), kGeneralFailure);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(file.close(), kSuccess);
}

// --- parse_integer ---------------------------------------------------------

struct ParseCase {
  const char* name;
  std::string token;
  bool valid;
  int32_t value;  // 0 when not valid
};

const ParseCase kParseCases[] = {
    {"decimal", "42", true, 42},
    {"plus", "+7", true, 7},
    {"minus", "-7", true, -7},
    {"zero", "0", true, 0},
    {"leading_zeros", "00042", true, 42},
    {"hex_upper", "$1F", true, 31},
    {"hex_lower", "$ff", true, 255},
    {"hex_negated", "-$10", true, -16},
    {"hex_plus", "+$a", true, 10},
    {"largest_decimal", "2147483647", true, 2147483647},
    {"largest_decimal_negated", "-2147483647", true, -2147483647},
    {"decimal_too_large", "2147483648", false, 0},
    {"negative_decimal_too_large", "-2147483648", false, 0},
    {"decimal_far_too_large", "99999999999", false, 0},
    {"hex_all_ones_is_minus_one", "$FFFFFFFF", true, -1},
    {"hex_top_bit", "$80000000", true, INT32_MIN},
    {"hex_leading_zeros", "$0000000FF", true, 255},
    {"hex_nine_digits_with_leading_zero", "$0FFFFFFFF", true, -1},
    {"hex_nine_significant_digits", "$100000000", false, 0},
    {"letters_after_digits", "12abc", false, 0},
    {"decimal_point", "1.5", false, 0},
    {"comma_after_digit", "3,", false, 0},
    {"hex_digit_in_decimal", "1F", false, 0},
    {"letter_past_f", "$1G", false, 0},
    {"c_style_hex", "0x1F", false, 0},
    {"plus_alone", "+", false, 0},
    {"minus_alone", "-", false, 0},
    {"dollar_alone", "$", false, 0},
    {"minus_dollar", "-$", false, 0},
    {"two_signs", "+-1", false, 0},
    {"sign_after_dollar", "$-1", false, 0},
};

class ParseInteger : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseInteger, AcceptsOnlyTheSyntax) {
  const ParseCase& c = GetParam();
  int32_t value = 99;
  EXPECT_EQ(parse_integer(reinterpret_cast<const unsigned char*>(c.token.data()),
                          static_cast<unsigned>(c.token.size()), value),
            c.valid);
  EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseInteger, ::testing::ValuesIn(kParseCases), CaseName());

// --- read_integer and read_integer_and_end_line ----------------------------

struct Read {
  bool end_line;  // read_integer_and_end_line rather than read_integer
  Code code;
  int32_t value;
};

Read number(int32_t value) { return {false, kSuccess, value}; }
Read invalid() { return {false, kInvalidNumber, 0}; }
Read number_ending_line(int32_t value) { return {true, kSuccess, value}; }
Read invalid_ending_line() { return {true, kInvalidNumber, 0}; }

struct IntegersCase {
  const char* name;
  std::string content;
  std::vector<Read> reads;
  std::string next_line;  // what read_line gives after them
};

const IntegersCase kIntegersCases[] = {
    {"control_characters_and_blanks_skipped", kControls + "42\r\nx", {number(42)}, ""},
    {"number_on_a_later_line", "\r\n\r\n\t -7\r\nx", {number(-7)}, ""},
    {"two_on_a_line", "12 $1F\r\nx", {number(12), number(31)}, ""},
    {"token_end_not_consumed", "7\tabc\r\nx", {number(7)}, "\tabc"},
    {"token_ended_by_nul", std::string("7\0abc\r\n", 7), {number(7)}, std::string("\0abc", 4)},
    {"only_32_characters_count", std::string(32, '0') + "1 5", {number(0), number(5)}, ""},
    {"31_zeros_then_1", std::string(31, '0') + "1", {number(1)}, ""},
    {"characters_past_32_consumed_unjudged", std::string(32, '0') + "x?! 3\r\nx", {number(0), number(3)}, ""},
    {"invalid_gives_106_and_0_and_consumes_token", "12abc 5", {invalid(), number(5)}, ""},
    {"comma_after_number", "3,4 5", {invalid(), number(5)}, ""},
    {"value_beyond_16_bits_kept", "65535 -70000", {number(65535), number(-70000)}, ""},
    {"empty_file_gives_0", "", {number(0), number(0)}, ""},
    {"blanks_then_end_give_0", " \r\n\t ", {number(0)}, ""},
    {"ctrl_z_ends_the_token", "12\x1a" "34", {number(12), number(0), number(0)}, ""},
    {"ctrl_z_before_the_number", " \x1a" "34", {number(0)}, ""},
    {"end_line_skips_the_rest", "1 2 3\r\nnext\r\n", {number(1), number_ending_line(2)}, "next"},
    {"end_line_at_once", "7 8\r\n9\r\nnext", {number_ending_line(7), number_ending_line(9)}, "next"},
    {"end_line_after_cr_alone", "5\rnext", {number_ending_line(5)}, "next"},
    {"end_line_takes_one_line_end", "5\r\r\nnext", {number_ending_line(5)}, ""},
    {"end_line_at_the_end_gives_0", "", {number_ending_line(0)}, ""},
    {"failed_end_line_keeps_the_line", "1x 5\r\nnext", {invalid_ending_line()}, " 5"},
};

class ReadIntegers : public CoreTest, public ::testing::WithParamInterface<IntegersCase> {};

TEST_P(ReadIntegers, GiveTheNumbersAndStopBehindThem) {
  write_file("IN.TXT", GetParam().content);
  TextFile file{};
  ASSERT_EQ(file.open_for_reading("IN.TXT"), kSuccess);
  int i = 0;
  for (const Read& read : GetParam().reads) {
    int32_t value = 99;
    Code code = read.end_line ? file.read_integer_and_end_line(value) : file.read_integer(value);
    EXPECT_EQ(code, read.code) << "read " << ++i;
    EXPECT_EQ(value, read.value) << "read " << i;
  }
  String255 line{};
  EXPECT_EQ(file.read_line(line), kSuccess);
  EXPECT_EQ(text_of(line), GetParam().next_line);
  EXPECT_EQ(file.close(), kSuccess);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadIntegers, ::testing::ValuesIn(kIntegersCases), CaseName());

}  // namespace
