// The layout check (common/layout_check.h) on the memory host: a table of
// inputs, every end-to-end case's given files, the bounded read, and every
// host call failing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "case_file.h"
#include "case_name.h"
#include "host_wrapper.h"
#include "layout_check.h"
#include "memory_host.h"

const Host* host = &memory_host::table;  // memory_host::leave_program: palvorin_upgrade_test.cpp


namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string sample(const char* name) { return read_file(fs::path(PROJECT_SOURCE_DIR) / "samples" / name); }

void put(const std::string& name, const std::string& bytes, bool read_only = false) {
  unsigned char* at = memory_host::put_file(name.c_str(), static_cast<uint32_t>(bytes.size()), read_only);
  ASSERT_NE(at, nullptr) << name;
  for (size_t i = 0; i < bytes.size(); ++i) at[i] = static_cast<unsigned char>(bytes[i]);
}

// A 121 phone book of `size` bytes: each slot's length byte and 0, then
// `text`, the rest `fill`.
std::string book(size_t size, const std::string& text = "", char fill = 0) {
  std::string bytes(size, fill);
  for (size_t slot = 0; slot < 20 && 30 * slot < size; ++slot) {
    std::string slot_bytes = std::string(1, static_cast<char>(text.size())) + '\0' + text;
    bytes.replace(30 * slot, std::min(slot_bytes.size(), size - 30 * slot), slot_bytes, 0, size - 30 * slot);
  }
  return bytes;
}

std::string repeated(const std::string& line, size_t times) {
  std::string bytes;
  for (size_t i = 0; i < times; ++i) bytes += line;
  return bytes;
}

constexpr char kNone[] = "(none)";       // no such file
constexpr char kDirectory[] = "(dir)";   // a directory of that name

struct Input {
  std::string name;
  std::string settings;    // "PALVORIN.INI"
  std::string phone_book;  // "PALVORIN.DAT"
  Layout layout;
  Unknown why;
  Code code = kSuccess;
};

void PrintTo(const Input& input, std::ostream* out) { *out << input.name; }

void put_input(const std::string& name, const std::string& bytes) {
  if (bytes == kNone) return;
  if (bytes == kDirectory) {
    ASSERT_TRUE(memory_host::put_directory(name.c_str()));
    return;
  }
  put(name, bytes);
}

class LayoutCheck : public ::testing::TestWithParam<Input> {
 protected:
  void SetUp() override {
    memory_host::reset();
    memory_host::begin_program();
  }
};

TEST_P(LayoutCheck, Finds) {
  const Input& input = GetParam();
  put_input("PALVORIN.INI", input.settings);
  put_input("PALVORIN.DAT", input.phone_book);
  LayoutFinding finding = check_layout();
  EXPECT_EQ(static_cast<int>(finding.layout), static_cast<int>(input.layout));
  EXPECT_EQ(static_cast<int>(finding.why), static_cast<int>(input.why));
  EXPECT_EQ(finding.code, input.code);
  EXPECT_EQ(memory_host::open_files(), 0u);
}

const std::string kOldLine1 = " 0             1            -1             3            -1 \r\n";
const std::string k121Line1 = " 0             1            -1            -1             2             0 \r\n";
const std::string kOldPhoneBook = "Mervi Lahtinen\r\n09 412 3377\r\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, LayoutCheck,
    ::testing::Values(
        Input{"old_sample", sample("old/PALVORIN.INI"), sample("old/PALVORIN.DAT"), Layout::old_layout, Unknown::none},
        Input{"sample_121", sample("121/PALVORIN.INI"), sample("121/PALVORIN.DAT"), Layout::layout121, Unknown::none},
        Input{"converted_old_sample", sample("expected/old/PALVORIN.INI"), kNone, Layout::sectioned, Unknown::none},
        Input{"converted_121_sample", sample("expected/121/PALVORIN.INI"), kNone, Layout::sectioned, Unknown::none},
        Input{"sectioned_beside_a_phone_book", sample("expected/121/PALVORIN.INI"), sample("121/PALVORIN.DAT"),
              Layout::sectioned, Unknown::none},
        Input{"sectioned_cut_short_in_its_phone_book", sample("expected/121/PALVORIN.INI").substr(0, 384), kNone,
              Layout::sectioned, Unknown::cut_short},
        Input{"sectioned_without_a_page", "[Settings]\r\n", kNone, Layout::sectioned, Unknown::cut_short},
        Input{"sectioned_with_a_page_but_its_last_line_not_ended", "[Settings]\r\n\r\n[Page 1]\r\nName0=Posti",
              kNone, Layout::sectioned, Unknown::cut_short},
        Input{"sectioned_with_a_page_of_lf_lines", "[Settings]\n\n[Page 1]\n", kNone, Layout::sectioned,
              Unknown::none},
        Input{"sectioned_with_page_only_inside_a_line", "[Settings]\r\nName0=[Page 1]\r\n", kNone,
              Layout::sectioned, Unknown::cut_short},
        Input{"bracket_not_first_is_not_sectioned", " [Settings]\r\n", kNone, Layout::cannot_tell,
              Unknown::no_phone_book},
        Input{"old_text_of_600_bytes", kOldLine1, repeated("Twenty-eight characters here\r\n", 20),
              Layout::old_layout, Unknown::none},
        Input{"old_text_of_571_bytes", kOldLine1, repeated("x", 569) + "\r\n", Layout::old_layout, Unknown::none},
        Input{"old_text_with_tab_lone_lf_ctrl_z_and_high_bytes", kOldLine1, "J\x84rvenp\x84\x84\t\n\r\n\x1a", Layout::old_layout,
              Unknown::none},
        Input{"empty_settings_file_old_phone_book", "", kOldPhoneBook, Layout::old_layout, Unknown::none},
        Input{"book_121_whose_texts_look_like_text", k121Line1, book(600, std::string(28, 'A'), ' '),
              Layout::layout121, Unknown::none},
        Input{"book_121_of_571_bytes", k121Line1, book(571), Layout::layout121, Unknown::none},
        Input{"book_121_of_570_bytes", k121Line1, book(570), Layout::cannot_tell, Unknown::phone_book_neither},
        Input{"book_121_with_a_byte_1_not_zero", k121Line1, [] {
                std::string bytes = book(587, "Posti");
                bytes[30 * 5 + 1] = 'x';
                return bytes;
              }(),
              Layout::cannot_tell, Unknown::phone_book_neither},
        Input{"text_with_a_control_character", kOldLine1, "Name\x1b\r\n", Layout::cannot_tell,
              Unknown::phone_book_neither},
        Input{"empty_phone_book_is_the_old_layouts", kOldLine1, "", Layout::old_layout, Unknown::none},
        Input{"bytes_after_ctrl_z_not_looked_at", kOldLine1, "Name\r\n\x1a\x00\x00\x1b" + std::string(600, '\0'),
              Layout::old_layout, Unknown::none},
        Input{"del_is_a_text_byte", kOldLine1, "Name\x7f\r\n", Layout::old_layout, Unknown::none},
        Input{"book_121_with_slot_19s_byte_1_not_zero", k121Line1, [] {
                std::string bytes = book(600);
                bytes[30 * 19 + 1] = 'x';
                return bytes;
              }(),
              Layout::cannot_tell, Unknown::phone_book_neither},
        Input{"no_settings_file", kNone, kOldPhoneBook, Layout::cannot_tell, Unknown::no_settings_file},
        Input{"settings_file_is_a_directory", kDirectory, kOldPhoneBook, Layout::cannot_tell,
              Unknown::unreadable, kAccessDenied},
        Input{"no_phone_book", kOldLine1, kNone, Layout::cannot_tell, Unknown::no_phone_book},
        Input{"phone_book_is_a_directory", kOldLine1, kDirectory, Layout::cannot_tell,
              Unknown::unreadable, kAccessDenied}),
    CaseName());

// The memory host, wrapped: the log tells the bytes asked for and whether a
// call that changes something was made, and any call can be made to fail.
class LayoutCheckCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_host::reset();
    memory_host::begin_program();
    host = &wrapper.table();
  }
  void TearDown() override { host = &memory_host::table; }

  // The bytes asked of the file of that name.
  unsigned bytes_asked(const std::string& name) const {
    unsigned bytes = 0;
    for (const HostWrapper::Call& call : wrapper.calls()) {
      if (call.kind == HostCall::read && call.name == name) bytes += call.count;
    }
    return bytes;
  }

  bool changed() const {
    for (const HostWrapper::Call& call : wrapper.calls()) {
      switch (call.kind) {
        case HostCall::open_for_update:
        case HostCall::create:
        case HostCall::write:
        case HostCall::rename:
        case HostCall::remove:
          return true;
        default:
          break;
      }
    }
    return false;
  }

  HostWrapper wrapper{memory_host::table};
};

// A large phone book costs what a small one does: the settings file is read
// through (its blocks and the end), and kPhoneBookBytesRead of the phone
// book are asked for.
TEST_F(LayoutCheckCalls, ReadsABoundedNumberOfBytesAndChangesNothing) {
  std::string settings = sample("121/PALVORIN.INI");
  put("PALVORIN.INI", settings);
  put("PALVORIN.DAT", book(600) + std::string(900 * 1024, 'x'));
  EXPECT_EQ(check_layout().layout, Layout::layout121);
  EXPECT_LE(bytes_asked("PALVORIN.INI"), (settings.size() / 128 + 2) * 128);
  EXPECT_EQ(bytes_asked("PALVORIN.DAT"), kPhoneBookBytesRead);
  EXPECT_FALSE(changed());
}

// A host that moves a few bytes a read: the check asks again, and finds as
// with whole reads.
TEST_F(LayoutCheckCalls, ShortReadsAreAskedAgain) {
  put("PALVORIN.INI", sample("121/PALVORIN.INI"));
  put("PALVORIN.DAT", sample("121/PALVORIN.DAT"));
  wrapper.read_limit = 7;
  EXPECT_EQ(check_layout().layout, Layout::layout121);
  put("PALVORIN.INI", sample("expected/121/PALVORIN.INI"));
  EXPECT_EQ(check_layout().why, Unknown::none);
}

// Each call of a run on the 121 sample failing in turn: cannot tell, with the
// failure's code and the file it was on. Calls: open, reads (until the end),
// close of PALVORIN.INI, then open, reads, close of PALVORIN.DAT.
TEST_F(LayoutCheckCalls, EveryFailedCallIsCannotTellWithItsCode) {
  put("PALVORIN.INI", sample("121/PALVORIN.INI"));
  put("PALVORIN.DAT", sample("121/PALVORIN.DAT"));
  check_layout();
  const std::vector<HostWrapper::Call> calls = wrapper.calls();
  ASSERT_GE(calls.size(), 6u);
  for (const HostWrapper::Call& call : calls) {
    SCOPED_TRACE("call " + std::to_string(call.number) + ", " + name_of(call.kind) + " " + call.name);
    wrapper.reset();
    wrapper.fail_call(call.number, kGeneralFailure);
    LayoutFinding finding = check_layout();
    EXPECT_EQ(finding.layout, Layout::cannot_tell);
    EXPECT_EQ(finding.why, Unknown::unreadable);
    EXPECT_EQ(finding.unreadable_name, call.name);
    EXPECT_EQ(finding.code, kGeneralFailure);
    EXPECT_EQ(memory_host::open_files(), 0u);
  }
}

// The given files of every end-to-end case: the check never finds the layout
// of the other program. A case whose first run is upgrade121 is 121 or cannot
// tell; one whose first run is upgradeold (alone or in the chain) is old or
// cannot tell. An empty phone book is the old layout's (upgrade121, given
// one, stops at its first read).
TEST(LayoutCheckOnCases, NeverTheOtherProgramsLayout) {
  unsigned checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(E2E_CASES_DIR)) {
    if (entry.path().extension() != ".case") continue;
    std::string error;
    std::optional<e2e::Case> test_case = e2e::parse_case(read_file(entry.path()), &error);
    ASSERT_TRUE(test_case) << entry.path() << ": " << error;
    const std::string& program = test_case->runs.front().program;
    if (program != "upgrade121" && program != "upgradeold") continue;
    SCOPED_TRACE(entry.path().filename().string());
    memory_host::reset();
    memory_host::begin_program();
    for (const e2e::FileSpec& file : test_case->given) {
      if (file.kind == e2e::FileKind::kDirectory) {
        ASSERT_TRUE(memory_host::put_directory(file.name.c_str()));
      } else {
        put(file.name, file.bytes, file.read_only);
      }
    }
    bool empty_phone_book = false;
    for (const e2e::FileSpec& file : test_case->given) {
      if (file.name == "PALVORIN.DAT" && file.kind != e2e::FileKind::kDirectory && file.bytes.empty()) {
        empty_phone_book = true;
      }
    }
    if (empty_phone_book) continue;
    Layout other = program == "upgrade121" ? Layout::old_layout : Layout::layout121;
    Layout found = check_layout().layout;
    EXPECT_NE(found, other);
    EXPECT_NE(found, Layout::sectioned);
    ++checked;
  }
  EXPECT_GE(checked, 60u);
}

}  // namespace
