#pragma once
// The one string type of the programs: 0 to 255 one-byte characters with their
// length, no terminator and no character set. Whatever would go past the
// 255th character is dropped.

struct String255 {
  static constexpr unsigned kCapacity = 255;

  unsigned char length;
  unsigned char chars[kCapacity];

  void clear() { length = 0; }
  void append(unsigned char character);
  void append(const char* text);  // a zero-terminated text
  // Puts text before the character at index (0-based); an index at or beyond
  // the end appends it.
  void insert(unsigned index, const char* text);
};
