// A disk that fills up part-way: the run stops with code 101, the new text file
// holds only the whole 128-byte blocks written before the stop, the new byte
// file every byte written, and the originals stand under their backup names.
//
// The room runs out on a tmpfs of its own (when the test may mount one) or at
// a file size limit.

#include <unistd.h>

#include <optional>

#include "content.h"

namespace faults {
namespace {

enum class Room { tmpfs, file_size };

struct FullDiskCase {
  std::string name;
  Program program;
  Room room;
  size_t amount;  // free pages of the tmpfs, or the file size limit in bytes
  Listing before;
  std::string place;  // of the check that stops the run: a pattern for "SSSS:OOOO", or the segment alone
  bool at_closing;      // whether it is the check after closing the new settings file
  Listing after;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// 121 files that make a sectioned file of several pages: four modem commands
// of 255 characters, and a phone book whose every length byte is 255, so that
// each text runs on into the slots after it.
Bytes long_command(char first) {
  Bytes command;
  for (int i = 0; i < 255; ++i) command += static_cast<char>(first + i % 26);
  return command;
}

Bytes big_settings() {
  Bytes settings = settings_121();
  return settings.substr(0, settings.find("ATZ")) +
         lines({long_command('A'), long_command('B'), long_command('C'), long_command('D')});
}

Settings big_settings_values() {
  Settings values = settings_121_values();
  values.init = long_command('A');
  values.hangup = long_command('B');
  values.dial = long_command('C');
  values.sound_string = long_command('D');
  return values;
}

Bytes big_phone_book() {
  Bytes phone_book(1024, '\0');
  for (size_t i = 0; i < phone_book.size(); ++i) {
    phone_book[i] = i % 30 == 0 ? '\xFF' : i % 30 == 1 ? '\0' : static_cast<char>('a' + i % 26);
  }
  return phone_book;
}

// What upgrade121 leaves of the big files when room bytes fit, and where it
// stops: the settings and the "[Page 1]" line come from the run itself, the
// entries from the phone-book section, and the last bytes from the closing.
FullDiskCase big_121(const std::string& name, Room room, size_t amount) {
  size_t bytes = room == Room::tmpfs ? amount * page_size() : amount;
  Bytes settings = settings_section(big_settings_values());
  Bytes full = settings + entry_lines(big_phone_book());
  size_t failing_block_end = whole_blocks(full, bytes).size() + kBlock;
  bool at_closing = failing_block_end > full.size();
  // A block of the entries fails at the write of a Name or a Number line.
  std::string place = at_closing ? "0121:1301" : failing_block_end <= settings.size() ? "0121" : "0121:12[12]5";
  return {name,
          Program::upgrade121,
          room,
          amount,
          {{"PALVORIN.INI", file(big_settings())}, {"PALVORIN.DAT", file(big_phone_book())}},
          place,
          at_closing,
          {{"PALVORIN.INI", file(whole_blocks(full, bytes))},
           {"PV_121.INI", file(big_settings())},
           {"PV_121.DAT", file(big_phone_book())}}};
}

// upgradeold: a settings file that no longer fits, in part or at all.
FullDiskCase old_settings_case(const std::string& name, Room room, size_t amount, const Bytes& settings,
                               const std::string& line_1) {
  size_t bytes = room == Room::tmpfs ? amount * page_size() : amount;
  Bytes output = settings_121_from_old(line_1);
  return {name,
          Program::upgradeold,
          room,
          amount,
          {{"PALVORIN.INI", file(settings)}, {"PALVORIN.DAT", file(old_phone_book())}},
          "01D0",
          whole_blocks(output, bytes).size() + kBlock > output.size(),
          {{"PALVORIN.DAT", file(old_phone_book())},
           {"PV_OLD.INI", file(settings)},
           {"PALVORIN.INI", file(whole_blocks(output, bytes))}}};
}

// upgradeold: the settings fit, the phone book does not. The slots are written
// byte by byte in order, so the file keeps every byte before the first one
// that found no room, and the gaps between the slots up to there.
FullDiskCase old_phone_book_case(const std::string& name, Room room, size_t amount) {
  size_t bytes = room == Room::tmpfs ? 0 : amount;  // the settings take the one page the tmpfs has
  std::vector<std::string> texts = phone_book_texts();
  size_t end = 0;
  for (size_t slot = 0; slot < texts.size() && 30 * slot < bytes; ++slot) {
    end = std::min(bytes, 30 * slot + 2 + texts[slot].size());
  }
  return {name,
          Program::upgradeold,
          room,
          amount,
          {{"PALVORIN.INI", file("")}, {"PALVORIN.DAT", file(old_phone_book())}},
          "01D0",
          false,
          {{"PV_OLD.INI", file("")},
           {"PALVORIN.INI", file(settings_121_from_old(converted_line_1("")))},
           {"PV_OLD.DAT", file(old_phone_book())},
           {"PALVORIN.DAT", file(phone_book_121(texts).substr(0, end))}}};
}

std::vector<FullDiskCase> cases() {
  Bytes long_old_line(300, 'x');
  size_t whole_output = whole_blocks(sectioned(big_settings_values(), big_phone_book()), SIZE_MAX).size();
  return {
      big_121("upgrade121_tmpfs_full_from_the_start", Room::tmpfs, 0),
      big_121("upgrade121_tmpfs_full_after_one_page", Room::tmpfs, 1),
      big_121("upgrade121_limit_0", Room::file_size, 0),
      big_121("upgrade121_limit_in_the_settings", Room::file_size, 1024),
      big_121("upgrade121_limit_in_the_entries", Room::file_size, 2048),
      big_121("upgrade121_limit_at_the_closing", Room::file_size, whole_output),
      old_settings_case("upgradeold_tmpfs_full_at_a_long_line_1", Room::tmpfs, 0, lines({long_old_line}),
                        converted_line_1(long_old_line.substr(0, 255))),
      old_settings_case("upgradeold_tmpfs_full_at_the_closing", Room::tmpfs, 0, "",
                        converted_line_1("")),
      old_settings_case("upgradeold_limit_in_the_settings", Room::file_size, 128, old_settings(),
                        old_settings_converted().substr(0, old_settings_converted().find("\r\n"))),
      old_phone_book_case("upgradeold_tmpfs_full_at_the_phone_book", Room::tmpfs, 1),
      old_phone_book_case("upgradeold_limit_in_a_phone_book_text", Room::file_size, 95),
      old_phone_book_case("upgradeold_limit_between_phone_book_slots", Room::file_size, 200),
  };
}

// The place of the check after closing the new settings file: with room for
// every whole block of it, only the closing finds none. A run that stops
// anywhere else must not stop there, as it would if a failed block write went
// unnoticed until the closing.
std::string closing_place(Program program) {
  ScratchDir scratch;
  Bytes output;
  if (program == Program::upgrade121) {
    put(scratch.path(), {{"PALVORIN.INI", file(big_settings())}, {"PALVORIN.DAT", file(big_phone_book())}});
    output = sectioned(big_settings_values(), big_phone_book());
  } else {
    put(scratch.path(), inputs_old());
    output = old_settings_converted();
  }
  RunOptions options;
  options.file_size_limit = whole_blocks(output, SIZE_MAX).size();
  return place_of(run(program, scratch.path(), options).output);
}

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, StopsWith101KeepingWhatReachedTheDisk) {
  const FullDiskCase& c = GetParam();
  ScratchDir scratch;
  fs::path disk = scratch.path() / "disk";
  fs::create_directory(disk);
  RunOptions options;
  std::optional<SmallDisk> small;
  if (c.room == Room::tmpfs) {
    if (std::string why = SmallDisk::why_impossible(); !why.empty()) GTEST_SKIP() << "no tmpfs: " << why;
    small.emplace(disk, c.before, c.amount);
    ASSERT_EQ(small->error(), "");
  } else {
    put(disk, c.before);
    options.file_size_limit = c.amount;
  }
  Outcome outcome = run(c.program, disk, options);
  EXPECT_TRUE(stopped(outcome, 101, c.place));
  EXPECT_TRUE(holds(disk, c.after));
  std::string closing = closing_place(c.program);
  ASSERT_NE(closing, "");
  if (c.at_closing) {
    EXPECT_EQ(place_of(outcome.output), closing);
  } else {
    EXPECT_NE(place_of(outcome.output), closing);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk, ::testing::ValuesIn(cases()), ByCaseName());

}  // namespace
}  // namespace faults
