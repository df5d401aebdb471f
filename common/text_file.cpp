#include "text_file.h"

namespace {

constexpr int kEndMark = -1;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCtrlZ = 26;
constexpr unsigned char kLastBlank = 32;  // this and every code below it separate numbers
constexpr unsigned kTokenCharactersThatCount = 32;

unsigned zero_terminated_length(const char* text) {
  unsigned length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// Writes all count bytes, or fails: fewer bytes written than asked is a full disk.
Code write_all(HostHandle handle, const unsigned char* bytes, unsigned count) {
  unsigned moved = 0;
  Code code = host->write(handle, bytes, count, &moved);
  if (code == kSuccess && moved != count) code = kDiskWriteShort;
  return code;
}

int hex_digit_value(unsigned char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return -1;
}

}  // namespace

LineItem::LineItem(const char* text)
    : kind(Kind::text),
      value(static_cast<int16_t>(zero_terminated_length(text))),
      chars(reinterpret_cast<const unsigned char*>(text)) {}

LineItem::LineItem(const String255& text) : kind(Kind::text), value(text.length), chars(text.chars) {}

LineItem::LineItem(char byte) : kind(Kind::character), value(static_cast<unsigned char>(byte)), chars(nullptr) {}

LineItem::LineItem(int integer) : kind(Kind::integer), value(static_cast<int16_t>(integer)), chars(nullptr) {}

bool parse_integer(const unsigned char* token, unsigned length, int32_t& value) {
  value = 0;
  unsigned i = 0;
  bool negative = false;
  if (i < length && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  bool hexadecimal = i < length && token[i] == '$';
  if (hexadecimal) ++i;
  if (i == length) return false;  // a sign or "$" with no digit after it

  uint32_t magnitude = 0;
  for (; i < length; ++i) {
    int digit = hexadecimal ? hex_digit_value(token[i])
                            : (token[i] >= '0' && token[i] <= '9' ? token[i] - '0' : -1);
    if (digit < 0) return false;
    uint32_t digit_value = static_cast<uint32_t>(digit);
    if (hexadecimal) {
      if (magnitude > 0x0FFFFFFFu) return false;
      magnitude = magnitude << 4 | digit_value;
    } else {
      // Up to 2147483647, tested without a division.
      if (magnitude > 214748364u || (magnitude == 214748364u && digit_value > 7)) return false;
      magnitude = magnitude * 10 + digit_value;
    }
  }
  if (negative) magnitude = 0u - magnitude;
  value = static_cast<int32_t>(magnitude);  // the 32 bits as two's complement
  return true;
}

// The next character, not taken, or kEndMark. Reads the next block when the
// buffer is used up; a failed read sets code and reads as the end mark.
int TextFile::peek(Code& code) {
  if (next == fill) {
    if (end_of_file) return kEndMark;
    unsigned moved = 0;
    next = 0;
    fill = 0;
    code = host->read(handle, buffer, kBufferSize, &moved);
    if (code != kSuccess) return kEndMark;
    if (moved == 0) {
      end_of_file = true;
      return kEndMark;
    }
    fill = moved;
  }
  unsigned char character = buffer[next];
  return character == kCtrlZ ? kEndMark : character;
}

// Skips up to and including the next CR, and an LF right after it; stops
// early at the end mark.
void TextFile::skip_line_end(Code& code) {
  int character;
  while ((character = peek(code)) != kEndMark) {
    ++next;
    if (character == kCarriageReturn) {
      if (peek(code) == kLineFeed) ++next;
      return;
    }
  }
}

Code TextFile::open_with(Code (*open_on_host)(const char*, HostHandle*), const char* name, State opened) {
  if (state != State::closed) {
    Code code = close();
    if (code != kSuccess) return code;
  }
  *this = TextFile{};
  Code code = open_on_host(name, &handle);
  if (code == kSuccess) state = opened;
  return code;
}

Code TextFile::open_for_reading(const char* name) { return open_with(host->open_for_reading, name, State::reading); }

Code TextFile::create_for_writing(const char* name) { return open_with(host->create, name, State::writing); }

Code TextFile::read_line(String255& line) {
  line.clear();
  if (state != State::reading) return kFileNotOpenForReading;
  Code code = kSuccess;
  int character;
  while (line.length < String255::kCapacity && (character = peek(code)) != kEndMark &&
         character != kCarriageReturn) {
    line.append(static_cast<unsigned char>(character));
    ++next;
  }
  if (code == kSuccess) skip_line_end(code);
  return code;
}

Code TextFile::read_integer(int32_t& value) {
  value = 0;
  if (state != State::reading) return kFileNotOpenForReading;
  Code code = kSuccess;
  int character;
  while ((character = peek(code)) != kEndMark && character <= kLastBlank) ++next;
  if (code != kSuccess) return code;
  unsigned char token[kTokenCharactersThatCount];
  unsigned length = 0;
  while ((character = peek(code)) != kEndMark && character > kLastBlank) {
    if (length < kTokenCharactersThatCount) token[length++] = static_cast<unsigned char>(character);
    ++next;
  }
  if (code != kSuccess || length == 0) return code;
  return parse_integer(token, length, value) ? kSuccess : kInvalidNumber;
}

Code TextFile::read_integer_and_end_line(int32_t& value) {
  Code code = read_integer(value);
  if (code == kSuccess) skip_line_end(code);
  return code;
}

// Puts one byte into the buffer; the moment it is full, it goes to the file.
Code TextFile::put(unsigned char byte) {
  buffer[fill++] = byte;
  if (fill < kBufferSize) return kSuccess;
  fill = 0;
  return write_all(handle, buffer, kBufferSize);
}

Code TextFile::put_item(const LineItem& item) {
  Code code = kSuccess;
  switch (item.kind) {
    case LineItem::Kind::text:
      for (int16_t i = 0; i < item.value && code == kSuccess; ++i) code = put(item.chars[i]);
      break;
    case LineItem::Kind::character:
      code = put(static_cast<unsigned char>(item.value));
      break;
    case LineItem::Kind::integer: {
      // The digits of the magnitude, last first; 16 bits have at most five.
      uint16_t magnitude = static_cast<uint16_t>(item.value);
      if (item.value < 0) magnitude = static_cast<uint16_t>(0u - magnitude);
      unsigned char digits[5];
      unsigned count = 0;
      do {
        digits[count++] = static_cast<unsigned char>('0' + magnitude % 10);
        magnitude = static_cast<uint16_t>(magnitude / 10);
      } while (magnitude != 0);
      if (item.value < 0) code = put('-');
      while (count > 0 && code == kSuccess) code = put(digits[--count]);
      break;
    }
  }
  return code;
}

Code TextFile::write_items(const LineItem* items, unsigned count) {
  if (state != State::writing) return kFileNotOpenForWriting;
  Code code = kSuccess;
  for (unsigned i = 0; i < count; ++i) {
    code = put_item(items[i]);
    if (code != kSuccess) return code;
  }
  code = put(kCarriageReturn);
  if (code == kSuccess) code = put(kLineFeed);
  return code;
}

Code TextFile::close() {
  if (state == State::closed) return kFileNotOpen;
  Code flush_code = kSuccess;
  if (state == State::writing && fill > 0) flush_code = write_all(handle, buffer, fill);
  state = State::closed;
  fill = 0;
  next = 0;
  Code close_code = host->close(handle);
  return close_code != kSuccess ? close_code : flush_code;
}
