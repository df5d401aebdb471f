#pragma once
// Text files, read and written line by line through a 128-byte buffer.
//
// Reading: a CR ends a line and an LF right after it belongs to the line end;
// any other LF is an ordinary character. The end of the file and a byte 26
// (Ctrl-Z) are the end mark, which is never consumed: every read after it
// meets it again, and reads there give empty lines and the number 0.
//
// Writing: the file on disk grows in whole 128-byte blocks as the buffer fills;
// close writes the rest. A program that stops without closing keeps only the
// whole blocks.

#include <stdint.h>

#include "codes.h"
#include "host.h"
#include "string255.h"

// One item of a written line: a text, a single character or an integer
// (written from its signed 16-bit value).
struct LineItem {
  enum class Kind : unsigned char { text, character, integer };

  LineItem(const char* text);  // a zero-terminated text
  LineItem(const String255& text);
  LineItem(char byte);
  LineItem(int integer);

  Kind kind;
  int16_t value;               // a text's length, the character's byte, or the integer
  const unsigned char* chars;  // a text's characters
};

struct TextFile {
  static constexpr unsigned kBufferSize = 128;

  enum class State : unsigned char { closed, reading, writing };

  Code open_for_reading(const char* name);
  Code create_for_writing(const char* name);
  Code read_line(String255& line);
  Code read_integer(int32_t& value);
  Code read_integer_and_end_line(int32_t& value);
  // Writes the items and a line end: file.write_line({"Port=", port}). A plain
  // array, so that the freestanding builds need no header of the C++ library.
  template <unsigned count>
  Code write_line(const LineItem (&items)[count]) {
    return write_items(items, count);
  }
  Code write_line() { return write_items(nullptr, 0); }  // an empty line
  Code close();

  // A file object starts closed: all zero.
  State state;
  bool end_of_file;  // the host has reported the end; never asked again
  HostHandle handle;
  unsigned fill;  // bytes in the buffer
  unsigned next;  // reading: index of the next byte in the buffer
  unsigned char buffer[kBufferSize];

 private:
  Code open_with(Code (*open_on_host)(const char*, HostHandle*), const char* name, State opened);
  int peek(Code& code);
  void skip_line_end(Code& code);
  Code put(unsigned char byte);
  Code put_item(const LineItem& item);
  Code write_items(const LineItem* items, unsigned count);
};

// Whether token, the characters of a number that count, is a whole number in
// the accepted syntax: an optional sign, then decimal digits up to 2147483647
// or "$" and hexadecimal digits up to 32 bits.
bool parse_integer(const unsigned char* token, unsigned length, int32_t& value);
