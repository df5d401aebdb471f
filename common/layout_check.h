#pragma once
// Which layout the dialer's files in the current directory are in, told from
// their bytes without changing anything. The rules, in this order:
//
//  1. "PALVORIN.INI" (found as the programs find it) cannot be opened: cannot
//     tell (no settings file), or the host's code for why it cannot be read.
//  2. Its first byte is "[": the sectioned layout. A line 1 of the old and the
//     121 layout is a row of zones that each begin with a sign place (a space
//     or "-"), never "["; a sectioned file begins with "[Settings]". It is
//     whole when it holds the line "[Page 1]" and its last line is ended;
//     else it was cut short.
//  3. "PALVORIN.DAT" cannot be opened: cannot tell (no phone book), or why.
//  4. Its first kPhoneBookBytesRead bytes are read (a larger file costs no
//     more).
//  5. 121 layout: at least 571 bytes (what upgrade121 needs, up to the length
//     byte of slot 19), and the byte after every slot's length byte (offset
//     30s+1) that lies inside them is 0, as the 121 layout writes it.
//  6. Old layout: a text file, read as the programs read text: up to its
//     first Ctrl-Z (26), after which nothing is ever read, no byte below 32
//     but tab, LF and CR (so no zero byte, which rule 5 needs at least 19
//     of). An empty file is the old layout's empty phone book, which
//     upgradeold makes a 121 phone book of; a 121 phone book is never empty.
//  7. Anything else: cannot tell (a phone book that is neither).
//
// Any host call that fails gives the code of its failure. Only
// open_for_reading, read and close are asked for, so nothing changes.

#include "codes.h"

enum class Layout : unsigned char {
  old_layout = 1,
  layout121 = 2,
  sectioned = 3,
  cannot_tell = 4,
};

// Why the layout cannot be told, or what is amiss with a sectioned file.
enum class Unknown : unsigned char {
  none,                // the layout was told
  no_settings_file,    // "PALVORIN.INI" is missing
  no_phone_book,       // "PALVORIN.DAT" is missing
  phone_book_neither,  // "PALVORIN.DAT" is neither a text nor a 121 phone book
  unreadable,          // the file cannot be opened or read: see unreadable_name and code
  cut_short,           // "PALVORIN.INI" is sectioned but not whole (layout sectioned)
};

struct LayoutFinding {
  Layout layout;
  Unknown why;
  Code code;                    // the host's code for an unreadable file, else kSuccess
  const char* unreadable_name;  // the file that cannot be read
};

// The bytes of the phone book that the check reads, at most.
constexpr unsigned kPhoneBookBytesRead = 600;

LayoutFinding check_layout();

// The layout of a phone book's first bytes (rules 5 to 7): old, 121 or cannot
// tell (why: neither).
LayoutFinding phone_book_layout(const unsigned char* bytes, unsigned count);
