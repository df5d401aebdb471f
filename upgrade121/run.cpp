// upgrade121: the dialer's 121-layout settings and phone book files become one
// sectioned "PALVORIN.INI"; the files read stay as "PV_121.INI" and "PV_121.DAT".

#include "check.h"
#include "layout121.h"
#include "rename.h"
#include "upgrade121.h"

namespace {

constexpr uint16_t kPlaceSegment = kUpgrade121Segment;

TextFile backup;     // "PV_121.INI", the 121 settings read
TextFile sectioned;  // the new "PALVORIN.INI"
String255 line;      // the line last read

// A line 1 shorter than a position read has nothing there: a flag is off and
// the port is empty.
bool flag_at(unsigned zone) {
  unsigned position = layout121::zone_digit_position(zone);
  return position <= line.length && line.chars[position - 1] == '1';
}

const char* true_or_false(bool flag) { return flag ? "True" : "False"; }

}  // namespace

void convert_121_to_sectioned() {
  using namespace layout121;
  // 1, 2. Keep the 121 files under their backup names.
  CHECK(1, 1, rename_file(kSettingsFileName, kSettingsBackupName));
  CHECK(2, 1, rename_file(kPhoneBookFileName, kPhoneBookBackupName));
  // 3, 4.
  CHECK(3, 1, sectioned.create_for_writing(kSettingsFileName));
  CHECK(4, 1, backup.open_for_reading(kSettingsBackupName));
  // 5.
  CHECK(5, 1, sectioned.write_line({"[Settings]"}));
  // 6. Line 1: the flags and the port, each from its zone's first digit.
  CHECK(6, 1, backup.read_line(line));
  CHECK(6, 2, sectioned.write_line({"MiniChecked=", true_or_false(flag_at(kMiniCheckedZone))}));
  CHECK(6, 3, sectioned.write_line({"RedialChecked=", true_or_false(flag_at(kRedialCheckedZone))}));
  String255 port{};
  unsigned port_position = zone_digit_position(kPortZone);
  if (port_position <= line.length) port.append(line.chars[port_position - 1]);
  CHECK(6, 4, sectioned.write_line({"Port=", port}));
  CHECK(6, 5, sectioned.write_line({"Sound=", true_or_false(flag_at(kSoundZone))}));
  // 7, 8. Line 2: the redial delay and count, kept as 16-bit values.
  int32_t number = 0;
  CHECK(7, 1, backup.read_integer(number));
  int16_t delay = static_cast<int16_t>(number);
  CHECK(7, 2, sectioned.write_line({"RedialDelay=", delay}));
  CHECK(8, 1, backup.read_integer_and_end_line(number));
  int16_t count = static_cast<int16_t>(number);
  CHECK(8, 2, sectioned.write_line({"RedialNumber=", count}));
  // 9. Lines 3 to 6: the modem commands, as they stand; each line's read and
  // write are operations of their own.
  static const char* const kModemCommandKeys[] = {"InitString=", "HangupString=", "DialString=", "SoundString="};
  for (unsigned i = 0; i < 4; ++i) {
    CHECK(9, 2 * i + 1, backup.read_line(line));
    CHECK(9, 2 * i + 2, sectioned.write_line({kModemCommandKeys[i], line}));
  }
  // 10.
  CHECK(10, 1, backup.close());
  // 11.
  CHECK(11, 1, sectioned.write_line({}));
  CHECK(11, 2, sectioned.write_line({"[Page 1]"}));
  // 12.
  write_phone_book_section(sectioned);
  // 13.
  CHECK(13, 1, sectioned.close());
}

void run_upgrade121() {
  convert_121_to_sectioned();
  // 14.
  normal_end();
}
