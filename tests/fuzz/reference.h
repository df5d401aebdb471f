#pragma once
// Plain models of the text reader and the integer syntax, written the simple
// way (whole file in hand, 64-bit arithmetic), to judge the real ones by.

#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>

namespace reference {

// An optional sign, then decimal digits up to 2147483647 or "$" and up to 32
// bits of hexadecimal digits; the low 32 bits of the signed value. Nothing
// when the token is not a whole number.
inline std::optional<int32_t> parse_integer(std::string_view token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  bool hexadecimal = i < token.size() && token[i] == '$';
  if (hexadecimal) ++i;
  if (i == token.size()) return std::nullopt;
  const int64_t base = hexadecimal ? 16 : 10;
  const int64_t largest = hexadecimal ? 0xFFFFFFFFll : 2147483647ll;
  int64_t magnitude = 0;
  for (; i < token.size(); ++i) {
    char c = token[i];
    int64_t digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hexadecimal && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hexadecimal && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > largest) return std::nullopt;
  }
  int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// A text file read as the programs read it: CR ends a line and an LF right
// after it belongs to the line end; the first byte 26, or the end, is the end
// mark, never passed.
class TextReader {
 public:
  explicit TextReader(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\x1A'))) {}

  bool at_end() const { return position_ >= bytes_.size(); }

  std::string read_line() {
    std::string line;
    while (!at_end() && bytes_[position_] != '\r' && line.size() < 255) line += bytes_[position_++];
    skip_line_end();
    return line;
  }

  // The value, or nothing for a token that is no number (106).
  std::optional<int32_t> read_integer() {
    while (!at_end() && static_cast<unsigned char>(bytes_[position_]) <= 32) ++position_;
    std::string token;
    while (!at_end() && static_cast<unsigned char>(bytes_[position_]) > 32) token += bytes_[position_++];
    if (token.empty()) return 0;
    return parse_integer(std::string_view(token).substr(0, 32));
  }

  std::optional<int32_t> read_integer_and_end_line() {
    std::optional<int32_t> value = read_integer();
    if (value) skip_line_end();
    return value;
  }

 private:
  void skip_line_end() {
    while (!at_end()) {
      if (bytes_[position_++] != '\r') continue;
      if (!at_end() && bytes_[position_] == '\n') ++position_;
      return;
    }
  }

  std::string_view bytes_;
  size_t position_ = 0;
};

// What a program leaves on a sound disk: its exit status and the bytes of
// the files it writes ("PALVORIN.INI", and for upgradeold "PALVORIN.DAT").
// A text file the program had open at a stop holds its whole 128-byte blocks.
struct Outcome {
  int status = 0;
  std::string settings;
  std::string phone_book;
};

inline std::string whole_blocks(const std::string& text) { return text.substr(0, text.size() / 128 * 128); }

// upgrade121 on the 121 settings and phone book files.
inline Outcome upgrade121(std::string_view settings, std::string_view phone_book) {
  TextReader reader(settings);
  std::string out = "[Settings]\r\n";
  std::string line = reader.read_line();
  auto at = [&](size_t position) { return position <= line.size() ? line.substr(position - 1, 1) : ""; };
  auto flag = [&](size_t position) { return at(position) == "1" ? "True\r\n" : "False\r\n"; };
  out += std::string("MiniChecked=") + flag(30) + "RedialChecked=" + flag(44) + "Port=" + at(58) + "\r\n";
  out += std::string("Sound=") + flag(72);
  std::optional<int32_t> delay = reader.read_integer();
  if (!delay) return {106, whole_blocks(out), ""};
  out += "RedialDelay=" + std::to_string(static_cast<int16_t>(*delay)) + "\r\n";
  std::optional<int32_t> count = reader.read_integer_and_end_line();
  if (!count) return {106, whole_blocks(out), ""};
  out += "RedialNumber=" + std::to_string(static_cast<int16_t>(*count)) + "\r\n";
  for (const char* key : {"InitString=", "HangupString=", "DialString=", "SoundString="}) {
    out += key + reader.read_line() + "\r\n";
  }
  out += "\r\n[Page 1]\r\n";
  for (size_t slot = 0; slot < 20; ++slot) {
    size_t offset = 30 * slot;
    if (offset >= phone_book.size()) return {100, whole_blocks(out), ""};
    size_t length = static_cast<unsigned char>(phone_book[offset]);
    if (length > 0 && offset + 2 + length > phone_book.size()) return {100, whole_blocks(out), ""};
    std::string_view text = length > 0 ? phone_book.substr(offset + 2, length) : "";
    if (!text.empty()) out += (slot % 2 ? "Number" : "Name") + std::to_string(slot / 2) + "=" + std::string(text) + "\r\n";
  }
  return {0, out, ""};
}

// upgradeold on the old settings and phone book files. The bytes between a
// slot's text and the next slot are zeros, as the host leaves them.
inline Outcome upgradeold(std::string_view settings, std::string_view phone_book) {
  std::string line = TextReader(settings).read_line();
  line = line.substr(0, 42) + "-1            " + (line.size() > 42 ? line.substr(42) : "") + "            1 ";
  Outcome outcome;
  outcome.settings = line.substr(0, 255) + "\r\n 30            3 \r\nATZ\r\nATH0\r\nATDT\r\nATM0\r\n";
  TextReader reader(phone_book);
  for (size_t slot = 0; slot < 20; ++slot) {
    std::string text = reader.read_line().substr(0, 28);
    outcome.phone_book.resize(30 * slot, '\0');
    outcome.phone_book += static_cast<char>(text.size());
    outcome.phone_book += '\0';
    outcome.phone_book += text;
  }
  return outcome;
}

}  // namespace reference
