// String255: whatever would go past the 255th character is dropped; inserting
// at or beyond the end appends.

#include "string255.h"

#include <string.h>

#include "test_support.h"

namespace {

constexpr int kAppend = -1;

struct StringCase {
  const char* name;
  std::string initial;
  int index;  // where to insert, or kAppend
  std::string text;
  std::string expected;
};

const std::string k250(250, 'x');
const std::string k254 = "a" + std::string(253, 'b');
const std::string k255(255, 'x');

const StringCase kStringCases[] = {
    {"append_to_empty", "", kAppend, "abc", "abc"},
    {"append_fills_to_255_and_drops_the_rest", k250, kAppend, "abcdefgh", k250 + "abcde"},
    {"append_to_full_drops_all", k255, kAppend, "y", k255},
    {"insert_at_start", "abcdef", 0, "XY", "XYabcdef"},
    {"insert_inside", "abcdef", 2, "XY", "abXYcdef"},
    {"insert_before_last", "abcdef", 5, "XY", "abcdeXYf"},
    {"insert_at_end_appends", "abcdef", 6, "XY", "abcdefXY"},
    {"insert_beyond_end_appends", "abcdef", 200, "XY", "abcdefXY"},
    {"insert_nothing", "abcdef", 3, "", "abcdef"},
    {"insert_overflow_drops_the_tail_end", k254, 1, "XYZ", "aXYZ" + std::string(251, 'b')},
    {"insert_overflow_cuts_the_text_too", k250, 248, "0123456789", k250.substr(0, 248) + "0123456"},
    {"insert_into_full_string", k255, 0, "Y", "Y" + k255.substr(1)},
    {"insert_beyond_end_of_full_string", k255, 255, "Y", k255},
};

class StringOperation : public ::testing::TestWithParam<StringCase> {};

// The bytes right behind the string must stay as they are.
struct Guarded {
  String255 string;
  unsigned char guard[16];
};

TEST_P(StringOperation, KeepsAtMost255Characters) {
  const StringCase& c = GetParam();
  Guarded guarded{};
  memset(guarded.guard, 0xA5, sizeof guarded.guard);
  String255& string = guarded.string;
  string.append(c.initial.c_str());
  ASSERT_EQ(text_of(string), c.initial);
  if (c.index == kAppend) {
    string.append(c.text.c_str());
  } else {
    string.insert(static_cast<unsigned>(c.index), c.text.c_str());
  }
  EXPECT_EQ(text_of(string), c.expected);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(guarded.guard), sizeof guarded.guard), std::string(16, '\xA5'));
}

INSTANTIATE_TEST_SUITE_P(Cases, StringOperation, ::testing::ValuesIn(kStringCases), CaseName());

}  // namespace
