#include "layout_check.h"

#include "host.h"
#include "layout121.h"

namespace {

constexpr unsigned kPhoneBookBytesNeeded = 571;  // upgrade121 reads up to slot 19's length byte
constexpr unsigned char kTab = 9, kLineFeed = 10, kCarriageReturn = 13, kCtrlZ = 26;

LayoutFinding cannot_tell(Unknown why, Code code = kSuccess) { return LayoutFinding{Layout::cannot_tell, why, code}; }

// Reads up to `count` bytes from the start of the file: into `bytes`, their
// number into `got`. Asks again after a short read, until the end.
Code read_start(const char* name, unsigned char* bytes, unsigned count, unsigned& got) {
  got = 0;
  HostHandle handle = 0;
  Code code = host->open_for_reading(name, &handle);
  if (code != kSuccess) return code;
  while (got < count) {
    unsigned moved = 0;
    code = host->read(handle, bytes + got, count - got, &moved);
    if (code != kSuccess || moved == 0) break;
    got += moved;
  }
  Code closed = host->close(handle);
  return code != kSuccess ? code : closed;
}

bool is_text_byte(unsigned char byte) {
  return byte >= 32 || byte == kTab || byte == kLineFeed || byte == kCarriageReturn || byte == kCtrlZ;
}

}  // namespace

LayoutFinding phone_book_layout(const unsigned char* bytes, unsigned count) {
  if (count == 0) return cannot_tell(Unknown::phone_book_empty);
  if (count >= kPhoneBookBytesNeeded) {
    bool zero_after_every_length = true;
    for (unsigned slot = 0; slot < layout121::kSlotCount; ++slot) {
      uint32_t at = layout121::slot_offset(slot) + 1;
      if (at < count && bytes[at] != 0) zero_after_every_length = false;
    }
    if (zero_after_every_length) return LayoutFinding{Layout::layout121, Unknown::none, kSuccess};
  }
  for (unsigned i = 0; i < count; ++i) {
    if (!is_text_byte(bytes[i])) return cannot_tell(Unknown::phone_book_neither);
  }
  return LayoutFinding{Layout::old_layout, Unknown::none, kSuccess};
}

LayoutFinding check_layout() {
  unsigned char bytes[kPhoneBookBytesRead];
  unsigned got = 0;
  LayoutFinding finding{Layout::cannot_tell, Unknown::no_settings_file, kSuccess};
  Code code = read_start(layout121::kSettingsFileName, bytes, 1, got);
  if (code == kSuccess) {
    if (got == 1 && bytes[0] == '[') return LayoutFinding{Layout::sectioned, Unknown::none, kSuccess};
    finding.why = Unknown::no_phone_book;
    code = read_start(layout121::kPhoneBookFileName, bytes, sizeof bytes, got);
    if (code == kSuccess) return phone_book_layout(bytes, got);
  }
  // The file is there but cannot be read: the reason after "missing".
  if (code != kFileNotFound) {
    finding.why = static_cast<Unknown>(static_cast<unsigned>(finding.why) + 1);
    finding.code = code;
  }
  return finding;
}
