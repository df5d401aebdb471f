// Inputs that are not what they should be: names that are directories, empty
// files and files of several megabytes.

#include "content.h"

namespace faults {
namespace {

// One row of the table below: the files laid out before the run, the exit code and stop place it
// must end with, and the directory expected afterwards, including renamed backups and directory
// contents such as KEEP.
struct OddCase {
  std::string name;
  Program program;
  Listing before;
  int code;             // 0: a normal end
  std::string place;  // of the check that stops the run: "SSSS:OOOO", or the segment alone
  Listing after;
};

// Prints only the case name, so a failing instance is reported by name rather than as a dump of
// its listings and bytes.
void PrintTo(const OddCase& c, std::ostream* out) { *out << c.name; }

// 3 << 20 is 3,145,728 bytes, far past the 255 characters kept from any line, so every huge case
// shows the excess being skipped.
constexpr size_t kHuge = size_t{3} << 20;

// Letters only: no CR, no Ctrl-Z.
Bytes letters(size_t count, char first = 'a') {
  // The spaces are placeholders; the loop below overwrites every one of them.
  Bytes bytes(count, ' ');
  // Adds i % 26 to first, so with the default 'a' the letters repeat a to z; for example, count 28
  // gives "abcdefghijklmnopqrstuvwxyzab".
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(first + static_cast<int>(i % 26));
  return bytes;
}

// The 121 settings with lines ended by LF alone, padded with more such lines
// to several megabytes: all of it is line 1.
Bytes unix_settings_121() {
  // Collects the settings bytes without CR, then pads them with 30-byte LF-ended lines until the
  // size reaches kHuge. The result can pass kHuge by up to 29 bytes.
  Bytes bytes;
  // Dropping every CR leaves no line end the run recognises, so the run reads the whole file as
  // one line.
  for (char c : settings_121()) {
    if (c != '\r') bytes += c;
  }
  while (bytes.size() < kHuge) bytes += "; nothing but one long line 1\n";
  // The same bytes serve as the input and as the expected PV_121.INI, because the rename leaves
  // the content as it was.
  return bytes;
}

// The values read from line 1 alone.
Settings line_1_values() {
  // Starts from the full 121 values and blanks the fields that later lines would have supplied.
  // What is left is what a run sees when the file is a single line.
  Settings values = settings_121_values();
  values.redial_delay = values.redial_number = 0;
  values.init = values.hangup = values.dial = values.sound_string = "";
  return values;
}

// Builds the 121 settings with the first "ATZ" replaced by 3 MiB of letters, so one value line
// runs to megabytes while every other line keeps its CR.
Bytes settings_121_with_huge_init() {
  Bytes settings = settings_121();
  size_t init = settings.find("ATZ");
  // Skipping init + 3 removes exactly the three bytes of "ATZ". Everything after them, including
  // that line's CR, follows the letters unchanged.
  return settings.substr(0, init) + letters(kHuge) + settings.substr(init + 3);
}

Settings huge_init_values() {
  Settings values = settings_121_values();
  // Only a line's first 255 characters are kept, so the expected init is letters(255): "a" to "z"
  // nine times, then "a" to "u".
  values.init = letters(255);
  return values;
}

// Builds the cases in three groups: names that are directories, empty files, and files of
// megabytes. Each case states the exact directory it expects, including what a stop leaves half
// done.
std::vector<OddCase> cases() {
  // The expected 121 phone book, shared by every upgrade121 case and by the upgradeold cases that
  // convert the stock old phone book.
  const Bytes phone_book = phone_book_121(phone_book_texts());
  const Bytes settings_part = settings_section(settings_121_values());
  // One CR-less line of megabytes, used once as a whole old settings file and once as a whole old
  // phone book. The phone book case expects only its first 28 characters in the single converted
  // entry.
  const Bytes huge_old_line = letters(kHuge);
  return {
      // Names that are directories. A directory is renamed like a file, and
      // refused when opened; a backup name that is a directory is taken.
      {"upgrade121_settings_file_is_a_directory",
       Program::upgrade121,
       {{"PALVORIN.INI", directory()}, {"PALVORIN.INI/KEEP", file("inside")}, {"PALVORIN.DAT", file(phone_book)}},
       5,
       "0121:0401",
       {{"PV_121.INI", directory()},
        {"PV_121.INI/KEEP", file("inside")},
        {"PV_121.DAT", file(phone_book)},
        {"PALVORIN.INI", file("")}}},
      {"upgrade121_phone_book_is_a_directory",
       Program::upgrade121,
       {{"PALVORIN.INI", file(settings_121())}, {"PALVORIN.DAT", directory()}, {"PALVORIN.DAT/KEEP", file("inside")}},
       5,
       "0121:1201",
       {{"PV_121.INI", file(settings_121())},
        {"PV_121.DAT", directory()},
        {"PV_121.DAT/KEEP", file("inside")},
        {"PALVORIN.INI", file(whole_blocks(settings_part, SIZE_MAX))}}},
      {"upgrade121_settings_backup_name_is_a_directory",
       Program::upgrade121,
       {{"PALVORIN.INI", file(settings_121())}, {"PALVORIN.DAT", file(phone_book)}, {"PV_121.INI", directory()}},
       5,
       "0121:0101",
       {{"PALVORIN.INI", file(settings_121())}, {"PALVORIN.DAT", file(phone_book)}, {"PV_121.INI", directory()}}},
      {"upgrade121_phone_book_backup_name_is_a_directory",
       Program::upgrade121,
       {{"PALVORIN.INI", file(settings_121())}, {"PALVORIN.DAT", file(phone_book)}, {"PV_121.DAT", directory()}},
       5,
       "0121:0201",
       {{"PV_121.INI", file(settings_121())}, {"PALVORIN.DAT", file(phone_book)}, {"PV_121.DAT", directory()}}},
      {"upgradeold_settings_file_is_a_directory",
       Program::upgradeold,
       {{"PALVORIN.INI", directory()}, {"PALVORIN.INI/KEEP", file("inside")}, {"PALVORIN.DAT", file(old_phone_book())}},
       5,
       "01D0:0201",
       {{"PV_OLD.INI", directory()}, {"PV_OLD.INI/KEEP", file("inside")}, {"PALVORIN.DAT", file(old_phone_book())}}},
      {"upgradeold_phone_book_is_a_directory",
       Program::upgradeold,
       {{"PALVORIN.INI", file(old_settings())}, {"PALVORIN.DAT", directory()}, {"PALVORIN.DAT/KEEP", file("inside")}},
       5,
       "01D0:0901",
       {{"PV_OLD.INI", file(old_settings())},
        {"PALVORIN.INI", file(old_settings_converted())},
        {"PV_OLD.DAT", directory()},
        {"PV_OLD.DAT/KEEP", file("inside")}}},
      {"upgradeold_settings_backup_name_is_a_directory",
       Program::upgradeold,
       {{"PALVORIN.INI", file(old_settings())}, {"PALVORIN.DAT", file(old_phone_book())}, {"PV_OLD.INI", directory()}},
       5,
       "01D0:0101",
       {{"PALVORIN.INI", file(old_settings())}, {"PALVORIN.DAT", file(old_phone_book())}, {"PV_OLD.INI", directory()}}},
      {"upgradeold_phone_book_backup_name_is_a_directory",
       Program::upgradeold,
       {{"PALVORIN.INI", file(old_settings())}, {"PALVORIN.DAT", file(old_phone_book())}, {"PV_OLD.DAT", directory()}},
       5,
       "01D0:0801",
       {{"PV_OLD.INI", file(old_settings())},
        {"PALVORIN.INI", file(old_settings_converted())},
        {"PALVORIN.DAT", file(old_phone_book())},
        {"PV_OLD.DAT", directory()}}},

      // Empty files. An empty 121 phone book has no length byte to read.
      {"upgrade121_both_files_empty",
       Program::upgrade121,
       {{"PALVORIN.INI", file("")}, {"PALVORIN.DAT", file("")}},
       100,
       "0121:1212",
       {{"PV_121.INI", file("")},
        {"PV_121.DAT", file("")},
        {"PALVORIN.INI", file(whole_blocks(settings_section(Settings{}), SIZE_MAX))}}},
      {"upgrade121_settings_file_empty",
       Program::upgrade121,
       {{"PALVORIN.INI", file("")}, {"PALVORIN.DAT", file(phone_book)}},
       0,
       "",
       {{"PV_121.INI", file("")}, {"PV_121.DAT", file(phone_book)}, {"PALVORIN.INI", file(sectioned({}, phone_book))}}},
      {"upgrade121_phone_book_empty",
       Program::upgrade121,
       {{"PALVORIN.INI", file(settings_121())}, {"PALVORIN.DAT", file("")}},
       100,
       "0121:1212",
       {{"PV_121.INI", file(settings_121())},
        {"PV_121.DAT", file("")},
        {"PALVORIN.INI", file(whole_blocks(settings_part, SIZE_MAX))}}},
      {"upgradeold_both_files_empty",
       Program::upgradeold,
       {{"PALVORIN.INI", file("")}, {"PALVORIN.DAT", file("")}},
       0,
       "",
       {{"PV_OLD.INI", file("")},
        {"PV_OLD.DAT", file("")},
        {"PALVORIN.INI", file(settings_121_from_old(converted_line_1("")))},
        {"PALVORIN.DAT", file(Bytes(572, '\0'))}}},

      // Files of megabytes. Only a line's first 255 characters are kept; the
      // rest of it is skipped up to its CR, or to the end of the file.
      {"upgrade121_line_1_of_megabytes_without_cr",
       Program::upgrade121,
       {{"PALVORIN.INI", file(unix_settings_121())}, {"PALVORIN.DAT", file(phone_book)}},
       0,
       "",
       {{"PV_121.INI", file(unix_settings_121())},
        {"PV_121.DAT", file(phone_book)},
        {"PALVORIN.INI", file(sectioned(line_1_values(), phone_book))}}},
      {"upgrade121_init_string_of_megabytes",
       Program::upgrade121,
       {{"PALVORIN.INI", file(settings_121_with_huge_init())}, {"PALVORIN.DAT", file(phone_book)}},
       0,
       "",
       {{"PV_121.INI", file(settings_121_with_huge_init())},
        {"PV_121.DAT", file(phone_book)},
        {"PALVORIN.INI", file(sectioned(huge_init_values(), phone_book))}}},
      {"upgradeold_line_1_of_megabytes_without_cr",
       Program::upgradeold,
       {{"PALVORIN.INI", file(huge_old_line)}, {"PALVORIN.DAT", file(old_phone_book())}},
       0,
       "",
       {{"PV_OLD.INI", file(huge_old_line)},
        {"PV_OLD.DAT", file(old_phone_book())},
        {"PALVORIN.INI", file(settings_121_from_old(converted_line_1(huge_old_line.substr(0, 255))))},
        {"PALVORIN.DAT", file(phone_book)}}},
      {"upgradeold_phone_book_line_of_megabytes_without_cr",
       Program::upgradeold,
       {{"PALVORIN.INI", file(old_settings())}, {"PALVORIN.DAT", file(huge_old_line)}},
       0,
       "",
       {{"PV_OLD.INI", file(old_settings())},
        {"PV_OLD.DAT", file(huge_old_line)},
        {"PALVORIN.INI", file(old_settings_converted())},
        {"PALVORIN.DAT", file(phone_book_121({huge_old_line.substr(0, 28)}))}}},
  };
}

class OddInput : public ::testing::TestWithParam<OddCase> {};

// Lays out the inputs, runs the program to its end, and then checks both how it ended and every
// file it left behind.
TEST_P(OddInput, LeavesWhatTheRunGotTo) {
  const OddCase& c = GetParam();
  ScratchDir scratch;
  put(scratch.path(), c.before);
  // Runs without a terminal or options and waits for the end, so directories and sizes are the
  // only faults in play.
  Outcome outcome = run(c.program, scratch.path());
  // With code 0 the place is empty, so this checks for a normal end; otherwise it checks the stop
  // at the given segment, or at segment:offset.
  EXPECT_TRUE(ended_with(outcome, c.code, c.place));
  // Compares the whole directory with after, so a stray or missing file fails the case as well as
  // wrong bytes.
  EXPECT_TRUE(holds(scratch.path(), c.after));
}

// ByCaseName names each instance after the case's name field, so those names must differ from one
// another.
INSTANTIATE_TEST_SUITE_P(Cases, OddInput, ::testing::ValuesIn(cases()), ByCaseName());

}  // namespace
}  // namespace faults
