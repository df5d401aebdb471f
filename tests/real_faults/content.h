#pragma once
// The dialer's files for the fault tests: sample inputs of both layouts and
// what the programs make of them.

#include <string>
#include <vector>

#include "harness.h"

namespace faults {

constexpr size_t kBlock = 128;  // a text file reaches the disk in blocks of this size

// The leading whole blocks of a text file of which at most room bytes could
// reach the disk.
Bytes whole_blocks(const Bytes& text, size_t room);

// A 121 phone book file holding the texts in slots 0, 1, ... (each of up to 28
// characters), as upgradeold writes it: the bytes between the slots are 0 and
// the file ends after the last slot's text.
Bytes phone_book_121(const std::vector<std::string>& texts);
// The "Name<k>=" and "Number<k>=" lines that upgrade121 writes for a 121 phone
// book file that holds all its slots.
Bytes entry_lines(const Bytes& phone_book);

// The values of the "[Settings]" section.
struct Settings {
  bool mini_checked = false;
  bool redial_checked = false;
  std::string port;
  bool sound = false;
  int redial_delay = 0;
  int redial_number = 0;
  std::string init, hangup, dial, sound_string;
};
// The sectioned "PALVORIN.INI" up to and including the "[Page 1]" line.
Bytes settings_section(const Settings& settings);
// The whole sectioned "PALVORIN.INI" for settings and a 121 phone book file.
Bytes sectioned(const Settings& settings, const Bytes& phone_book);

// A 121 settings file with MiniChecked, RedialChecked and Sound on, port 2,
// redial delay 30 and count 3, and the usual modem commands.
Bytes settings_121();
Settings settings_121_values();
// Ten entries of names and numbers.
std::vector<std::string> phone_book_texts();

// An old settings file whose line 1 is 59 characters long, and the 121
// settings file that upgradeold makes of it.
Bytes old_settings();
Bytes old_settings_converted();
// What upgradeold makes of an old line 1 (of up to 255 characters): zone 4
// with RedialChecked on inserted after the 42nd character, the fixed ending
// appended, cut to 255 characters.
std::string converted_line_1(const std::string& old_line_1);
// The 121 settings file that upgradeold writes for a new line 1.
Bytes settings_121_from_old(const std::string& line_1);
// The old phone book: the phone book texts, a line each.
Bytes old_phone_book();

// The files of the directory before a run on the samples, and after a
// complete run.
Listing inputs_121();
Listing converted_121();
Listing inputs_old();
Listing converted_old();

}  // namespace faults
