#pragma once
// The rows of docs/codes.txt, for the hosts' tests that check that every code
// a host's error mapping can give has its row. Written by scripts/codes.py:
// change docs/codes.txt, not this file.

#include <string.h>

struct DocumentedCodes {
  unsigned low, high;
  const char* systems;  // " linux dos windows web ", those where a run can end with these codes
};

inline constexpr DocumentedCodes kDocumentedCodes[] = {
    {2, 2, " linux dos windows web "},
    {3, 3, " linux dos windows web "},
    {4, 4, " linux dos windows web "},
    {5, 5, " linux dos windows web "},
    {17, 17, " linux dos windows "},
    {32, 32, " dos windows "},
    {33, 33, " dos windows "},
    {1, 99, " dos windows "},
    {100, 100, " linux dos windows web "},
    {101, 101, " linux dos windows web "},
    {102, 105, " linux dos windows web "},
    {106, 106, " linux dos windows web "},
    {110, 110, " linux dos windows web "},
    {111, 111, " linux dos windows "},
    {150, 181, " linux dos windows "},
    {255, 255, " linux dos windows "},
};

// True when the table has a row for `code` on `system` (linux, dos, windows, web).
inline bool documented(unsigned code, const char* system) {
  char word[16] = " ";
  strncat(word, system, sizeof word - 3);
  strcat(word, " ");
  for (const DocumentedCodes& row : kDocumentedCodes) {
    if (row.low <= code && code <= row.high && strstr(row.systems, word) != nullptr) return true;
  }
  return false;
}
