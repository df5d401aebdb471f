#include "check.h"

#include "host.h"

namespace {

void put_hex4(char* at, uint16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    at[i] = kDigits[value & 0xF];
    value = static_cast<uint16_t>(value >> 4);
  }
}

// The break flag is read once, here at the end: a Ctrl-Break noted before
// this reading ends the program with "^C" and 255 instead of the message and
// the code; one that comes later changes nothing.
[[noreturn]] void end_program(Code code, const Place* stop_place) {
  if (host->break_noted()) {
    host->show_break_end();
    host->exit(kKeyboardInterrupt);
  } else {
    if (stop_place != nullptr) {
      char message[] = "Runtime error 000 at 0000:0000.\r\n";
      write_code_digits(code, message + 14);
      put_hex4(message + 21, stop_place->segment);
      put_hex4(message + 26, stop_place->offset);
      host->write_output(message, sizeof message - 1);
    }
    host->exit(code);
  }
  __builtin_trap();  // never reached: the host's exit does not return
}

}  // namespace

void write_code_digits(Code code, char* digits) {
  digits[0] = static_cast<char>('0' + code / 100);
  digits[1] = static_cast<char>('0' + code / 10 % 10);
  digits[2] = static_cast<char>('0' + code % 10);
}

void error_stop(Code code, Place place) { end_program(code, &place); }

void normal_end() { end_program(kSuccess, nullptr); }

void end_with_status(Code status) { end_program(status, nullptr); }
