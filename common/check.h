#pragma once
// The check after every file operation, the error stop it leads to, and the
// normal end.
//
// The stop message names the check by its place: a segment of four hex digits
// that each program chooses for itself, then the step of the run and the
// operation within the step, each as two decimal digits. So
// "0121:0902" is the second operation of step 9: every check has its own
// place, the same in every run and on every host, and a user can tell from it
// how far the run got.

#include <stdint.h>

#include "codes.h"

struct Place {
  uint16_t segment;
  uint16_t offset;
};

// The offset of a check: step and operation (each 0 to 99) as two decimal
// digits each, so that the hexadecimal place reads as the step's number.
constexpr uint16_t step_place(unsigned step, unsigned operation) {
  return static_cast<uint16_t>((step / 10) << 12 | (step % 10) << 8 | (operation / 10) << 4 | operation % 10);
}

[[noreturn]] void error_stop(Code code, Place place);
[[noreturn]] void normal_end();
// Ends with `status` and no message, as the normal end does (after a noted
// Ctrl-Break: "^C" and 255).
[[noreturn]] void end_with_status(Code status);

// The place of the `operation`th operation of step `step` of the program whose
// segment is given. Each program's files call it through a one-line `at(step,
// operation)` of their own, e.g. check(file.close(), at(7, 1)).
constexpr Place place_of(uint16_t segment, unsigned step, unsigned operation) {
  return Place{segment, step_place(step, operation)};
}

// Stops the program at `place` with the code of a failed operation.
inline void check(Code code, Place place) {
  if (code != kSuccess) error_stop(code, place);
}
