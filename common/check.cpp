#include "check.h"

#include "host.h"

namespace {

[[noreturn]] void end_program(int status) {
  if (host->break_noted()) {
    host->show_break_end();
    status = kKeyboardInterrupt;
  }
  host->exit(status);
  __builtin_trap();  // never reached: the host's exit does not return
}

void put_hex4(char* at, uint16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    at[i] = kDigits[value & 0xF];
    value = static_cast<uint16_t>(value >> 4);
  }
}

}  // namespace

void error_stop(Code code, Place place) {
  if (!host->break_noted()) {
    char message[] = "Runtime error 000 at 0000:0000.\r\n";
    message[14] = static_cast<char>('0' + code / 100);
    message[15] = static_cast<char>('0' + code / 10 % 10);
    message[16] = static_cast<char>('0' + code % 10);
    put_hex4(message + 21, place.segment);
    put_hex4(message + 26, place.offset);
    host->write_output(message, sizeof message - 1);
  }
  end_program(code);
}

void normal_end() { end_program(0); }
