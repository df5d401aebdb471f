// The entries of the 121 phone book backup become "Name<k>=" and "Number<k>="
// lines under "[Page 1]"; an empty text gives no line.

#include "byte_file.h"
#include "check.h"
#include "layout121.h"
#include "run_state.h"
#include "upgrade121.h"

namespace {

constexpr Place at(unsigned step, unsigned operation) { return place_of(kUpgrade121Segment, step, operation); }

// Step 12 of the run. Its operations: 1, the opening; 11 to 15 for an entry's
// name and 21 to 25 for its number (the same for every entry); 31, the close.
constexpr unsigned kStep = 12;
constexpr unsigned kOpen = 1;
constexpr unsigned kClose = 31;
constexpr unsigned kPartOperations[] = {10, 20};  // name, number
constexpr unsigned kPositionAtLength = 1;
constexpr unsigned kReadLength = 2;
constexpr unsigned kPositionAtText = 3;
constexpr unsigned kReadText = 4;
constexpr unsigned kWriteLine = 5;

// The length byte, then that many bytes from the slot's text on, whatever the
// slot's size: a length above 28 runs into the slots that follow.
void read_slot_text(ByteFile& phone_book, unsigned slot, unsigned operations, String255& text) {
  uint32_t offset = layout121::slot_offset(slot);
  check(phone_book.position(offset), at(kStep, operations + kPositionAtLength));
  unsigned char length = 0;
  check(phone_book.read_byte(length), at(kStep, operations + kReadLength));
  check(phone_book.position(offset + layout121::kSlotTextOffset), at(kStep, operations + kPositionAtText));
  text.clear();
  for (unsigned i = 0; i < length; ++i) {
    unsigned char character = 0;
    check(phone_book.read_byte(character), at(kStep, operations + kReadText));
    text.append(character);
  }
}

}  // namespace

void write_phone_book_section(TextFile& sectioned) {
  static const char* const kPartKeys[] = {"Name", "Number"};  // slot 2k, slot 2k+1
  ByteFile& phone_book = run_state.files.phone_book_121;
  String255 text;
  // Read access is all the conversion needs, so a read-only backup converts too.
  check(phone_book.open_for_reading(kPhoneBookBackupName), at(kStep, kOpen));
  for (unsigned entry = 0; entry < layout121::kEntryCount; ++entry) {
    for (unsigned part = 0; part < 2; ++part) {
      unsigned operations = kPartOperations[part];
      read_slot_text(phone_book, 2 * entry + part, operations, text);
      if (text.length > 0) {
        check(sectioned.write_line({kPartKeys[part], static_cast<int>(entry), '=', text}), at(kStep, operations + kWriteLine));
      }
    }
  }
  check(phone_book.close(), at(kStep, kClose));
}
