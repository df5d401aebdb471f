#pragma once
// Names found as under DOS, for the hosts whose file systems tell case apart
// (Linux, the memory host): an exact match wins, else the first name in byte
// order that differs only in case, so that every run picks the same file.
// Each host walks its own directory and puts every entry's name to consider.

struct NameLookup {
  static constexpr unsigned kNameSize = 256;  // with the closing zero

  const char* name;             // the name asked for
  bool exact;                   // an entry of exactly this name
  bool variant;                 // an entry whose name differs only in case
  char variant_name[kNameSize];  // the first such name in byte order

  // Takes one directory entry into account. True when the entry is now the
  // variant found (a host that keeps entries by number notes which it is).
  bool consider(const char* entry_name);
};

// Whether the two names are the same when the letters a to z are taken as A to Z.
bool same_in_any_case(const char* a, const char* b);

// The order of two names, byte by byte as strcmp gives it: below 0, 0 (the
// same name) or above 0.
int compare_names(const char* a, const char* b);
