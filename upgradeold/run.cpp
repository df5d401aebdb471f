// upgradeold: the dialer's old-layout settings and phone book files become the
// 121-layout "PALVORIN.INI" and "PALVORIN.DAT"; the old files stay as
// "PV_OLD.INI" and "PV_OLD.DAT". What the old layout lacks gets fixed values.

#include "byte_file.h"
#include "check.h"
#include "layout121.h"
#include "rename.h"
#include "text_file.h"
#include "upgradeold.h"

namespace {

constexpr uint16_t kPlaceSegment = kUpgradeOldSegment;

// The old line 1 has no zone 4 (RedialChecked); its zones from there on move
// one zone right.
constexpr char kRedialCheckedOnZone[] = "-1            ";
// Ends the new line 1; after an old line of 59 characters zone 7 holds 1.
constexpr char kLineOneEnding[] = "            1 ";
// Lines 2 to 6: redial delay 30 and count 3, and the four modem commands.
constexpr const char* kFixedLines[] = {" 30            3 ", "ATZ", "ATH0", "ATDT", "ATM0"};

TextFile old_settings;    // "PV_OLD.INI"
TextFile settings;        // the new "PALVORIN.INI"
TextFile old_phone_book;  // "PV_OLD.DAT", a text file of names and numbers
ByteFile phone_book;      // the new "PALVORIN.DAT"
String255 line;           // the line last read

}  // namespace

void convert_old_to_121() {
  using namespace layout121;
  // 1 to 3.
  CHECK(1, 1, rename_file(kSettingsFileName, kOldSettingsBackupName));
  CHECK(2, 1, old_settings.open_for_reading(kOldSettingsBackupName));
  CHECK(3, 1, settings.create_for_writing(kSettingsFileName));
  // 4, 5. Line 1 gains zone 4 and the fixed ending, kept to 255 characters.
  CHECK(4, 1, old_settings.read_line(line));
  line.insert(zone_start_index(kRedialCheckedZone), kRedialCheckedOnZone);
  line.append(kLineOneEnding);
  // 6.
  CHECK(6, 1, settings.write_line({line}));
  for (unsigned i = 0; i < sizeof kFixedLines / sizeof kFixedLines[0]; ++i) {
    CHECK(6, i + 2, settings.write_line({kFixedLines[i]}));
  }
  // 7. The settings are finished before the phone book is touched.
  CHECK(7, 1, old_settings.close());
  CHECK(7, 2, settings.close());
  // 8 to 10.
  CHECK(8, 1, rename_file(kPhoneBookFileName, kOldPhoneBookBackupName));
  CHECK(9, 1, old_phone_book.open_for_reading(kOldPhoneBookBackupName));
  CHECK(10, 1, phone_book.create(kPhoneBookFileName));
  // 11. Line n of the old phone book goes into slot n-1, each slot written from
  // its own offset; past the last line the texts are empty.
  for (unsigned slot = 0; slot < kSlotCount; ++slot) {
    CHECK(11, 1, old_phone_book.read_line(line));
    // A longer text would run into the next slot: keep what fits, so that the
    // file stays readable. The whole text stays in the backup.
    if (line.length > kSlotTextCapacity) line.length = kSlotTextCapacity;
    CHECK(11, 2, phone_book.position(slot_offset(slot)));
    CHECK(11, 3, phone_book.write_byte(line.length));
    CHECK(11, 4, phone_book.write_byte(0));
    for (unsigned i = 0; i < line.length; ++i) CHECK(11, 5, phone_book.write_byte(line.chars[i]));
  }
  // 12.
  CHECK(12, 1, old_phone_book.close());
  CHECK(12, 2, phone_book.close());
}

void run_upgradeold() {
  convert_old_to_121();
  // 13.
  normal_end();
}
