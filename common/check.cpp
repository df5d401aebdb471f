#include "check.h"

#include "host.h"
#include "run_state.h"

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
      const char* preface = run_state.stop_message_preface;
      if (preface != nullptr) {
        unsigned length = 0;
        while (preface[length] != 0) ++length;
        host->write_output(preface, length);
        host->write_output("\r\n", 2);
      }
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

void error_stop(Code code, Place place) { end_program(code, &place); }

void normal_end() { end_program(kSuccess, nullptr); }

void end_with_status(Code status) { end_program(status, nullptr); }
