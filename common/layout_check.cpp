#include "layout_check.h"

#include "host.h"
#include "layout121.h"

namespace {

constexpr unsigned kPhoneBookBytesNeeded = 571;  // upgrade121 reads up to slot 19's length byte
constexpr unsigned char kTab = 9, kLineFeed = 10, kCarriageReturn = 13, kCtrlZ = 26;

LayoutFinding found(Layout layout, Unknown why = Unknown::none) { return LayoutFinding{layout, why, kSuccess, nullptr}; }

// What a reading of a file found: its first bytes and, when read through,
// whether it is a whole sectioned file.
struct Reading {
  unsigned got;     // the first bytes kept
  bool page_found;  // a line "[Page 1]"
  unsigned char last;  // the last byte, 0 in an empty file
};

// Reads the file from its start, keeping its first `count` bytes in `bytes`,
// to its end when `through` (else no further than `count`), asking again
// after a short read; looks for the line "[Page 1]" on the way.
Code read_file(const char* name, unsigned char* bytes, unsigned count, bool through, Reading& reading) {
  static const char kPageLine[] = "[Page 1]";
  constexpr unsigned kPageLineLength = sizeof kPageLine - 1;
  constexpr unsigned kOtherLine = kPageLineLength + 1;
  unsigned matched = 0;  // the characters of kPageLine the current line begins with, or kOtherLine
  reading = Reading{};
  HostHandle handle = 0;
  Code code = host->open_for_reading(name, &handle);
  if (code != kSuccess) return code;
  for (;;) {
    unsigned char buffer[128];
    unsigned ask = sizeof buffer;
    if (!through && count - reading.got < ask) ask = count - reading.got;
    unsigned moved = 0;
    if (ask == 0) break;
    code = host->read(handle, buffer, ask, &moved);
    if (code != kSuccess || moved == 0) break;
    for (unsigned i = 0; i < moved; ++i) {
      unsigned char byte = reading.last = buffer[i];
      if (reading.got < count) bytes[reading.got++] = byte;
      if (byte == kCarriageReturn || byte == kLineFeed) {
        if (matched == kPageLineLength) reading.page_found = true;
        matched = 0;
      } else {
        bool goes_on = matched < kPageLineLength && byte == static_cast<unsigned char>(kPageLine[matched]);
        matched = goes_on ? matched + 1 : kOtherLine;
      }
    }
  }
  Code closed = host->close(handle);
  return code != kSuccess ? code : closed;
}

bool is_text_byte(unsigned char byte) {
  return byte >= 32 || byte == kTab || byte == kLineFeed || byte == kCarriageReturn;
}

}  // namespace

LayoutFinding phone_book_layout(const unsigned char* bytes, unsigned count) {
  if (count >= kPhoneBookBytesNeeded) {
    bool zero_after_every_length = true;
    for (unsigned slot = 0; slot < layout121::kSlotCount; ++slot) {
      uint32_t at = layout121::slot_offset(slot) + 1;
      if (at < count && bytes[at] != 0) zero_after_every_length = false;
    }
    if (zero_after_every_length) return found(Layout::layout121);
  }
  for (unsigned i = 0; i < count && bytes[i] != kCtrlZ; ++i) {
    if (!is_text_byte(bytes[i])) return found(Layout::cannot_tell, Unknown::phone_book_neither);
  }
  return found(Layout::old_layout);
}

LayoutFinding check_layout() {
  unsigned char bytes[kPhoneBookBytesRead];
  Reading reading;
  const char* name = layout121::kSettingsFileName;
  Code code = read_file(name, bytes, 1, true, reading);
  Unknown missing = Unknown::no_settings_file;
  if (code == kSuccess) {
    if (reading.got == 1 && bytes[0] == '[') {
      bool ended = reading.last == kCarriageReturn || reading.last == kLineFeed;
      return found(Layout::sectioned, reading.page_found && ended ? Unknown::none : Unknown::cut_short);
    }
    name = layout121::kPhoneBookFileName;
    missing = Unknown::no_phone_book;
    code = read_file(name, bytes, sizeof bytes, false, reading);
    if (code == kSuccess) return phone_book_layout(bytes, reading.got);
  }
  if (code == kFileNotFound) return found(Layout::cannot_tell, missing);
  return LayoutFinding{Layout::cannot_tell, Unknown::unreadable, code, name};
}
