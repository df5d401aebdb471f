#pragma once
// What each code means and what to do about it, in the words palvorin-upgrade
// prints after a stop (the same on every host). Written from docs/codes.txt
// into code_words.cpp by scripts/codes.py.

#include "codes.h"

struct CodeWords {
  Code low, high;        // the codes of the row
  const char* meaning;   // what happened, without a closing period
  const char* next;      // what to do once the files are as they were, without a closing period
};

// The row that holds the code: the first whose range does.
const CodeWords& words_for(Code code);
