// upgrade121: the dialer's 121-layout settings and phone book files become one
// sectioned "PALVORIN.INI"; the files read stay as "PV_121.INI" and "PV_121.DAT".

#include "check.h"
#include "layout121.h"
#include "rename.h"
#include "run_state.h"
#include "upgrade121.h"

namespace {

constexpr Place at(unsigned step, unsigned operation) { return place_of(kUpgrade121Segment, step, operation); }

// A line 1 shorter than a position read has nothing there: a flag is off and
// the port is empty.
bool flag_at(const String255& line, unsigned zone) {
  unsigned position = layout121::zone_digit_position(zone);
  return position <= line.length && line.chars[position - 1] == '1';
}

const char* true_or_false(bool flag) { return flag ? "True" : "False"; }

}  // namespace

void convert_121_to_sectioned() {
  using namespace layout121;
  TextFile& backup = run_state.files.settings_read;         // "PV_121.INI", the 121 settings read
  TextFile& sectioned = run_state.files.settings_written;   // the new "PALVORIN.INI"
  String255& line = run_state.line;                         // the line last read
  // 1, 2. Keep the 121 files under their backup names.
  check(rename_file(kSettingsFileName, kSettingsBackupName), at(1, 1));
  check(rename_file(kPhoneBookFileName, kPhoneBookBackupName), at(2, 1));
  // 3, 4.
  check(sectioned.create_for_writing(kSettingsFileName), at(3, 1));
  check(backup.open_for_reading(kSettingsBackupName), at(4, 1));
  // 5.
  check(sectioned.write_line({"[Settings]"}), at(5, 1));
  // 6. Line 1: the flags and the port, each from its zone's first digit.
  check(backup.read_line(line), at(6, 1));
  check(sectioned.write_line({"MiniChecked=", true_or_false(flag_at(line, kMiniCheckedZone))}), at(6, 2));
  check(sectioned.write_line({"RedialChecked=", true_or_false(flag_at(line, kRedialCheckedZone))}), at(6, 3));
  String255 port{};
  unsigned port_position = zone_digit_position(kPortZone);
  if (port_position <= line.length) port.append(line.chars[port_position - 1]);
  check(sectioned.write_line({"Port=", port}), at(6, 4));
  check(sectioned.write_line({"Sound=", true_or_false(flag_at(line, kSoundZone))}), at(6, 5));
  // 7, 8. Line 2: the redial delay and count, kept as 16-bit values.
  int32_t number = 0;
  check(backup.read_integer(number), at(7, 1));
  int16_t delay = static_cast<int16_t>(number);
  check(sectioned.write_line({"RedialDelay=", delay}), at(7, 2));
  check(backup.read_integer_and_end_line(number), at(8, 1));
  int16_t count = static_cast<int16_t>(number);
  check(sectioned.write_line({"RedialNumber=", count}), at(8, 2));
  // 9. Lines 3 to 6: the modem commands, as they stand; each line's read and
  // write are operations of their own.
  static const char* const kModemCommandKeys[] = {"InitString=", "HangupString=", "DialString=", "SoundString="};
  for (unsigned i = 0; i < 4; ++i) {
    check(backup.read_line(line), at(9, 2 * i + 1));
    check(sectioned.write_line({kModemCommandKeys[i], line}), at(9, 2 * i + 2));
  }
  // 10.
  check(backup.close(), at(10, 1));
  // 11.
  check(sectioned.write_line(), at(11, 1));
  check(sectioned.write_line({"[Page 1]"}), at(11, 2));
  // 12.
  write_phone_book_section(sectioned);
  // 13.
  check(sectioned.close(), at(13, 1));
}

void run_upgrade121() {
  convert_121_to_sectioned();
  // 14.
  normal_end();
}
