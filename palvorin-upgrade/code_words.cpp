// Written by scripts/codes.py from docs/codes.txt (the fields Short and
// Next): change that file, not this one.

#include "code_words.h"

namespace {

const CodeWords kCodeWords[] = {
    {2, 2, "A file is missing",
     "Run it next to PALVORIN.INI and PALVORIN.DAT"},
    {3, 3, "A name cannot be found",
     "Check the folder, then run again"},
    {4, 4, "Too many files are open",
     "Close other programs, or raise FILES=, then run again"},
    {5, 5, "Access was denied: a read-only file, or a folder",
     "Make the files and the folder writable, then run again"},
    {17, 17, "A rename went to another drive",
     "Report it with the whole message"},
    {32, 32, "A file is in use, most often by the dialer",
     "Quit the dialer, then run again"},
    {33, 33, "A file is locked, most often by the dialer",
     "Quit the dialer, then run again"},
    {1, 99, "The system refused with that number",
     "Look the number up, then run again"},
    {100, 100, "The phone book is damaged",
     "Repair or replace PALVORIN.DAT, then run again"},
    {101, 101, "The disk is full",
     "Free some space, then run again"},
    {102, 105, "A fault in the program",
     "Report it with the whole message"},
    {106, 106, "Line 2 of PALVORIN.INI holds no redial delay and count",
     "Mend that line, then run again"},
    {150, 181, "A device failed",
     "Mend the disk or the drive, then run again"},
};

}  // namespace

const CodeWords& words_for(Code code) {
  for (const CodeWords& row : kCodeWords) {
    if (row.low <= code && code <= row.high) return row;
  }
  return kCodeWords[sizeof kCodeWords / sizeof kCodeWords[0] - 1];
}
