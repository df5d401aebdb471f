#pragma once
// The check after every file operation, the error stop it leads to, and the
// normal end.
//
// The stop message names the check by its place: a segment of four hex digits
// that each source file with checks chooses for itself (kPlaceSegment), and
// the line of the check. So every check has its own place, the same in every
// run, as long as no line holds two checks.

#include <stdint.h>

#include "codes.h"

struct Place {
  uint16_t segment;
  uint16_t offset;
};

[[noreturn]] void error_stop(Code code, Place place);
[[noreturn]] void normal_end();

inline void check(Code code, Place place) {
  if (code != kSuccess) error_stop(code, place);
}

#define CHECK(operation) check((operation), Place{kPlaceSegment, static_cast<uint16_t>(__LINE__)})
