// The test build of a DOS program. An emulator raises neither Ctrl-C (INT 23h)
// nor Ctrl-Break (INT 1Bh) nor a critical error (INT 24h), nor does it report a
// full disk, so this build makes the event itself, at a chosen file request,
// with the registers the real event would give. Its command line says which:
//
//   23 N          Ctrl-C during file request N (counted from 1)
//   1B N          Ctrl-Break before file request N; three keys wait in the
//                 keyboard buffer from then on
//   24 N DEVICE   a critical error with device error number DEVICE (decimal)
//                 during file request N; after the handler's answer "fail",
//                 the request fails with error 83, as DOS fails it
//   21 N ERROR    file request N fails with DOS error number ERROR (decimal)
//                 and is not made
//   40 N          file request N, a write, writes only the first half of its
//                 bytes, as on a disk that fills up
//
// Whatever the command line, the build refuses a create that asks for any
// attribute (CX of function 3Ch not 0): DOS would make the file read-only,
// hidden or a system file, and the dialer could not save it, but DOSBox
// ignores the attributes. It checks at the program's exit that the interrupt
// vectors are as they were before the program took them and, after a
// Ctrl-Break, that the keyboard buffer is empty and the screen got "^C" and
// CR LF (nothing otherwise). What fails is written to standard output and the
// program exits with 254.

#include "host_dos.h"

// The command line says what to raise; once read, it is emptied, so that the
// program itself (palvorin-upgrade reads its arguments) runs as with none.
extern "C" volatile unsigned char dos_psp_command_tail[128];

namespace {

enum class Event : uint8_t { none, ctrl_c, ctrl_break, critical_error, dos_error, short_write };

struct Raise {
  Event event = Event::none;
  unsigned before_request = 0;
  uint8_t error = 0;  // the device's error number, or the DOS error number
};
Raise raise;

DosInterruptCall real_interrupt = nullptr;
unsigned file_requests = 0;

constexpr uint8_t kTakenVectors[] = {0x1B, 0x23, 0x24};
struct VectorAddress {
  uint16_t segment, offset;
};
VectorAddress vectors_before[sizeof kTakenVectors];

char screen[8];  // what the program showed on the screen
unsigned screen_length = 0;
bool created_with_attributes = false;

// The command line's next word, as a number in `base`; 0 when there is none.
unsigned next_number(unsigned& at, unsigned base) {
  unsigned length = dos_psp_command_tail[0];
  while (at <= length && dos_psp_command_tail[at] == ' ') ++at;
  unsigned value = 0;
  for (; at <= length && dos_psp_command_tail[at] != ' '; ++at) {
    unsigned char character = dos_psp_command_tail[at];
    unsigned digit = character >= 'A' ? (character | 0x20u) - 'a' + 10 : character - '0';
    value = value * base + digit;
  }
  return value;
}

Raise raise_from_command_line() {
  unsigned at = 1;
  unsigned number = next_number(at, 16);
  Raise result;
  result.before_request = next_number(at, 10);
  if (number == 0x23) result.event = Event::ctrl_c;
  if (number == 0x1B) result.event = Event::ctrl_break;
  if (number == 0x24) result.event = Event::critical_error;
  if (number == 0x21) result.event = Event::dos_error;
  if (number == 0x40) result.event = Event::short_write;
  result.error = static_cast<uint8_t>(next_number(at, 10));
  return result;
}

uint8_t function_of(const DosRegisters& registers) { return static_cast<uint8_t>(registers.ax >> 8); }

bool is_file_request(const DosRegisters& registers) {
  switch (function_of(registers)) {
    case 0x3C: case 0x3D: case 0x3E: case 0x3F: case 0x41: case 0x42: case 0x43: case 0x56:
      return true;
    case 0x40:
      return registers.bx != 1;  // standard output is no file of the program's
    default:
      return false;
  }
}

bool changes_disk(const DosRegisters& registers) {
  uint8_t function = function_of(registers);
  return function == 0x3C || function == 0x40 || function == 0x41 || function == 0x56;
}

VectorAddress vector_address(uint8_t number) {
  DosRegisters registers{.ax = static_cast<uint16_t>(0x3500 | number)};
  real_interrupt(0x21, registers);
  return {registers.es, registers.bx};
}

void report(const char* text) {
  unsigned length = 0;
  while (text[length] != '\0') ++length;
  DosRegisters registers{.ax = 0x4000, .bx = 1, .cx = static_cast<uint16_t>(length),
                         .dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text))};
  real_interrupt(0x21, registers);
}

bool same_text(const char* a, unsigned a_length, const char* b) {
  unsigned i = 0;
  for (; i < a_length && b[i] != '\0'; ++i) {
    if (a[i] != b[i]) return false;
  }
  return i == a_length && b[i] == '\0';
}

// Turns a failing exit into exit status 254, after saying why.
void check_exit(DosRegisters& exit_request) {
  bool fine = true;
  for (unsigned i = 0; i < sizeof kTakenVectors; ++i) {
    VectorAddress now = vector_address(kTakenVectors[i]);
    if (now.segment != vectors_before[i].segment || now.offset != vectors_before[i].offset) {
      report("an interrupt vector was not given back\r\n");
      fine = false;
    }
  }
  bool after_break = raise.event == Event::ctrl_break && file_requests >= raise.before_request;
  if (!same_text(screen, screen_length, after_break ? "^C\r\n" : "")) {
    report("the screen did not get what it should\r\n");
    fine = false;
  }
  DosRegisters key{.ax = 0x0100};
  real_interrupt(0x16, key);
  if (!key.zero) {
    report("a key was left in the keyboard buffer\r\n");
    fine = false;
  }
  if (created_with_attributes) fine = false;
  if (!fine) exit_request.ax = 0x4CFE;
}

// Raises the event; true when that ends the request, which is not made.
bool raise_event(DosRegisters& request) {
  switch (raise.event) {
    case Event::ctrl_c: {
      DosRegisters interrupted = request;  // DOS calls INT 23h with the request's registers
      dos_raise(dos_int23, interrupted);
      report("the program went on after Ctrl-C\r\n");
      return false;
    }
    case Event::ctrl_break: {
      // Keys typed ahead ("abc"): every one must be gone at the end, not only
      // the first.
      static const uint16_t kTypedAhead[] = {0x1E61, 0x3062, 0x2E63};
      for (uint16_t keystroke : kTypedAhead) {
        DosRegisters key{.ax = 0x0500, .cx = keystroke};
        real_interrupt(0x16, key);
      }
      DosRegisters interrupted = request;
      dos_raise(dos_int1b, interrupted);
      return false;
    }
    case Event::critical_error: {
      // AH: a disk error in the data area, where fail, retry and ignore are
      // allowed, bit 0 for a write; AL: drive C:; DI: the device's error number
      // in its low byte, anything in the high one.
      uint16_t flags = static_cast<uint16_t>(0x38 | 0x06 | (changes_disk(request) ? 1 : 0));
      DosRegisters error{.ax = static_cast<uint16_t>(flags << 8 | 2), .di = static_cast<uint16_t>(0xA500 | raise.error)};
      dos_raise(dos_int24, error);
      if ((error.ax & 0xFF) != 3) {
        report("the critical-error handler did not fail the request\r\n");
        return false;
      }
      request.ax = 83;  // "fail on INT 24"
      request.carry = true;
      return true;
    }
    case Event::dos_error:
      request.ax = raise.error;
      request.carry = true;
      return true;
    case Event::short_write:
      if (function_of(request) != 0x40) {
        report("the request to write only in part is no write\r\n");
        return false;
      }
      request.cx = static_cast<uint16_t>(request.cx / 2);
      return false;
    case Event::none:
      break;
  }
  return false;
}

// A create with attributes is said at once and refused with 5, so that the
// run cannot go on as if the file were fine, and the exit fails.
bool refuse_create_with_attributes(DosRegisters& request) {
  if (function_of(request) != 0x3C || request.cx == 0) return false;
  report("a file was created with attributes\r\n");
  created_with_attributes = true;
  request.ax = 5;
  request.carry = true;
  return true;
}

void raising_interrupt(uint8_t number, DosRegisters& registers) {
  if (number == 0x21 && refuse_create_with_attributes(registers)) return;
  if (number == 0x10 && function_of(registers) == 0x0E && screen_length < sizeof screen) {
    screen[screen_length++] = static_cast<char>(registers.ax & 0xFF);
  }
  if (number == 0x21 && function_of(registers) == 0x4C) check_exit(registers);
  if (number == 0x21 && is_file_request(registers) && ++file_requests == raise.before_request &&
      raise_event(registers)) {
    return;
  }
  real_interrupt(number, registers);
}

// Runs among the constructors, before main takes any vector.
struct Install {
  Install() {
    real_interrupt = dos_interrupt;
    raise = raise_from_command_line();
    dos_psp_command_tail[0] = 0;
    for (unsigned i = 0; i < sizeof kTakenVectors; ++i) vectors_before[i] = vector_address(kTakenVectors[i]);
    dos_interrupt = raising_interrupt;
  }
} install;

}  // namespace
