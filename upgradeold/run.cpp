// upgradeold: the dialer's old-layout settings and phone book files become the
// 121-layout "PALVORIN.INI" and "PALVORIN.DAT"; the old files stay as
// "PV_OLD.INI" and "PV_OLD.DAT". What the old layout lacks gets fixed values.

#include "byte_file.h"
#include "check.h"
#include "layout121.h"
#include "rename.h"
#include "run_state.h"
#include "text_file.h"
#include "upgradeold.h"

namespace {

constexpr Place at(unsigned step, unsigned operation) { return place_of(kUpgradeOldSegment, step, operation); }

// The old line 1 has no zone 4 (RedialChecked); its zones from there on move
// one zone right.
constexpr char kRedialCheckedOnZone[] = "-1            ";
// Ends the new line 1; after an old line of 59 characters zone 7 holds 1.
constexpr char kLineOneEnding[] = "            1 ";
// Lines 2 to 6: redial delay 30 and count 3, and the four modem commands.
constexpr const char* kFixedLines[] = {" 30            3 ", "ATZ", "ATH0", "ATDT", "ATM0"};

}  // namespace

void convert_old_to_121() {
  using namespace layout121;
  TextFile& old_settings = run_state.files.settings_read;     // "PV_OLD.INI"
  TextFile& settings = run_state.files.settings_written;      // the new "PALVORIN.INI"
  TextFile& old_phone_book = run_state.files.old_phone_book;  // "PV_OLD.DAT", a text file of names and numbers
  ByteFile& phone_book = run_state.files.phone_book_121;      // the new "PALVORIN.DAT"
  String255& line = run_state.line;                           // the line last read
  // 1 to 3.
  check(rename_file(kSettingsFileName, kOldSettingsBackupName), at(1, 1));
  check(old_settings.open_for_reading(kOldSettingsBackupName), at(2, 1));
  check(settings.create_for_writing(kSettingsFileName), at(3, 1));
  // 4, 5. Line 1 gains zone 4 and the fixed ending, kept to 255 characters.
  check(old_settings.read_line(line), at(4, 1));
  line.insert(zone_start_index(kRedialCheckedZone), kRedialCheckedOnZone);
  line.append(kLineOneEnding);
  // 6.
  check(settings.write_line({line}), at(6, 1));
  for (unsigned i = 0; i < sizeof kFixedLines / sizeof kFixedLines[0]; ++i) {
    check(settings.write_line({kFixedLines[i]}), at(6, i + 2));
  }
  // 7. The settings are finished before the phone book is touched.
  check(old_settings.close(), at(7, 1));
  check(settings.close(), at(7, 2));
  // 8 to 10.
  check(rename_file(kPhoneBookFileName, kOldPhoneBookBackupName), at(8, 1));
  check(old_phone_book.open_for_reading(kOldPhoneBookBackupName), at(9, 1));
  check(phone_book.create(kPhoneBookFileName), at(10, 1));
  // 11. Line n of the old phone book goes into slot n-1, each slot written from
  // its own offset; past the last line the texts are empty.
  for (unsigned slot = 0; slot < kSlotCount; ++slot) {
    check(old_phone_book.read_line(line), at(11, 1));
    // A longer text would run into the next slot: keep what fits, so that the
    // file stays readable. The whole text stays in the backup.
    if (line.length > kSlotTextCapacity) line.length = kSlotTextCapacity;
    check(phone_book.position(slot_offset(slot)), at(11, 2));
    check(phone_book.write_byte(line.length), at(11, 3));
    check(phone_book.write_byte(0), at(11, 4));
    for (unsigned i = 0; i < line.length; ++i) check(phone_book.write_byte(line.chars[i]), at(11, 5));
  }
  // 12.
  check(old_phone_book.close(), at(12, 1));
  check(phone_book.close(), at(12, 2));
}

void run_upgradeold() {
  convert_old_to_121();
  // 13.
  normal_end();
}
