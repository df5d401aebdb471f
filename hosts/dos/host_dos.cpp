// The DOS host: the file services of INT 21h, the keys Ctrl-C (INT 23h) and
// Ctrl-Break (INT 1Bh), and the critical-error handler (INT 24h). A DOS error
// number is the code itself. A critical error fails the request at once, with
// no prompt, and the request's code is 150 + the device's error number.

#include "host_dos.h"

#include "write_fully.h"

// Some BIOSes change BP in INT 10h, and the direction flag is the
// compiler's; the stubs keep both.
#define DOS_INTERRUPT_STUB(number) \
  "dos_int" #number ":\n"         \
  "  pushl %ebp\n"                \
  "  pushw %ds\n"                 \
  "  pushw %es\n"                 \
  "  popw %ds\n"                  \
  "  int $0x" #number "\n"        \
  "  cld\n"                       \
  "  popw %ds\n"                  \
  "  popl %ebp\n"                 \
  "  retl\n"

__asm__(
    "  .text\n"
    "  .code16\n"
    "  .globl dos_int10, dos_int16, dos_int1b, dos_int21, dos_int23, dos_int24\n"
    DOS_INTERRUPT_STUB(10) DOS_INTERRUPT_STUB(16) DOS_INTERRUPT_STUB(1b)
    DOS_INTERRUPT_STUB(21) DOS_INTERRUPT_STUB(23) DOS_INTERRUPT_STUB(24)
    "  .code16gcc\n");

// The compiler takes DS = ES = SS for granted: both come back as they were.
// The memory operands are used before the call and after it, where the stack
// pointer is as the compiler left it.
void dos_raise(DosInterruptStub stub, DosRegisters& registers) {
  uint16_t ax = registers.ax, bx = registers.bx, cx = registers.cx, dx = registers.dx;
  uint16_t si = registers.si, di = registers.di;
  uint16_t segment = registers.segment;
  if (segment == 0) __asm__("movw %%ds, %0" : "=r"(segment));
  uint16_t es = 0;
  bool carry = false, zero = false;
  __asm__ volatile(
      "movw %[segment], %%es\n\t"
      "calll *%[stub]\n\t"
      "setc %[carry]\n\t"
      "setz %[zero]\n\t"
      "movw %%es, %[es]\n\t"
      "pushw %%ds\n\t"
      "popw %%es"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), [es] "=m"(es), [carry] "=m"(carry),
        [zero] "=m"(zero)
      : [segment] "m"(segment), [stub] "m"(stub)
      : "memory", "cc");
  registers = {ax, bx, cx, dx, si, di, registers.segment, es, carry, zero};
}

namespace {

constexpr uint8_t kVideo = 0x10, kKeyboard = 0x16, kDos = 0x21;

void call_interrupt(uint8_t number, DosRegisters& registers) {
  dos_raise(number == kVideo ? dos_int10 : number == kKeyboard ? dos_int16 : dos_int21, registers);
}

}  // namespace

DosInterruptCall dos_interrupt = call_interrupt;

// Set by the interrupt handlers below; they run with any DS, so they address
// these through CS, which is the program's segment. Named in assembly only,
// so marked used: the link-time optimizer must keep them under their names.
extern "C" {
__attribute__((used)) volatile uint8_t dos_break_pressed;
__attribute__((used)) volatile uint8_t dos_critical_error;  // a critical error during the current request
__attribute__((used)) volatile uint16_t dos_critical_error_di;
[[noreturn]] __attribute__((used)) void dos_end_on_ctrl_c();
void dos_on_ctrl_break();
void dos_on_ctrl_c();
void dos_on_critical_error();
}

// INT 1Bh: only noted. INT 24h: fail the request (AL = 3), noting the device's
// error number from DI. INT 23h: DOS calls it on the program's stack with the
// registers of the interrupted request; the program ends at once.
__asm__(
    "  .text\n"
    "  .code16\n"
    "dos_on_ctrl_break:\n"
    "  movb $1, %cs:dos_break_pressed\n"
    "  iretw\n"
    "dos_on_critical_error:\n"
    "  movw %di, %cs:dos_critical_error_di\n"
    "  movb $1, %cs:dos_critical_error\n"
    "  movb $3, %al\n"
    "  iretw\n"
    "dos_on_ctrl_c:\n"
    "  movw %cs, %ax\n"
    "  movw %ax, %ds\n"
    "  movw %ax, %es\n"
    "  cld\n"
    "  movzwl %sp, %esp\n"
    "  calll dos_end_on_ctrl_c\n"
    "  .code16gcc\n");

namespace {

uint16_t offset_of(const void* address) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(address)); }

// The interrupt vectors the program takes while it runs, and their handlers.
struct Vector {
  uint8_t number;
  void (*handler)();
  uint16_t old_segment, old_offset;
};
Vector vectors[] = {{0x1B, dos_on_ctrl_break, 0, 0}, {0x23, dos_on_ctrl_c, 0, 0}, {0x24, dos_on_critical_error, 0, 0}};
bool vectors_taken = false;

// An INT 21h request: kSuccess, or its failure's code.
Code dos_request(DosRegisters& registers) {
  dos_critical_error = 0;
  dos_interrupt(kDos, registers);
  if (!registers.carry) return kSuccess;
  if (dos_critical_error != 0) return static_cast<Code>(kDeviceErrorBase + (dos_critical_error_di & 0xFF));
  return static_cast<Code>(registers.ax);
}

Code request(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t* result) {
  DosRegisters registers{.ax = ax, .bx = bx, .cx = cx, .dx = dx};
  Code code = dos_request(registers);
  if (result != nullptr) *result = registers.ax;
  return code;
}

Code open_or_create(uint16_t function, const char* name, HostHandle* handle) {
  uint16_t result = 0;
  Code code = request(function, 0, 0, offset_of(name), &result);
  if (code == kSuccess) *handle = result;
  return code;
}

Code open_for_reading(const char* name, HostHandle* handle) { return open_or_create(0x3D00, name, handle); }

Code open_for_update(const char* name, HostHandle* handle) { return open_or_create(0x3D02, name, handle); }

Code create(const char* name, HostHandle* handle) { return open_or_create(0x3C00, name, handle); }

uint16_t handle_word(HostHandle handle) { return static_cast<uint16_t>(handle); }

Code transfer(uint16_t function, HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
  uint16_t result = 0;
  Code code = request(function, handle_word(handle), static_cast<uint16_t>(count), offset_of(buffer), &result);
  *moved = code == kSuccess ? result : 0;
  return code;
}

Code read(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved) {
  return transfer(0x3F00, handle, buffer, count, moved);
}

Code write(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
  return transfer(0x4000, handle, buffer, count, moved);
}

Code seek(HostHandle handle, uint32_t offset) {
  return request(0x4200, handle_word(handle), static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset),
                 nullptr);
}

Code close(HostHandle handle) { return request(0x3E00, handle_word(handle), 0, 0, nullptr); }

// DOS refuses a new name that exists with 5, and a missing old name with 2.
Code rename(const char* old_name, const char* new_name) {
  DosRegisters registers{.ax = 0x5600, .dx = offset_of(old_name), .di = offset_of(new_name)};
  return dos_request(registers);
}

// DOS refuses to remove a read-only file; DOSBox removes it, and answers 2
// for a directory. Opening the file for writing first refuses both with 5
// on either (but for DOSBox run as root, which opens a read-only file all the
// same). The file is closed again before it is removed, as DOS asks.
Code remove(const char* name) {
  HostHandle handle = 0;
  Code code = open_for_update(name, &handle);
  if (code != kSuccess) return code;
  close(handle);
  return request(0x4100, 0, 0, offset_of(name), nullptr);
}

void set_vector(uint8_t number, uint16_t segment, uint16_t offset) {
  DosRegisters registers{.ax = static_cast<uint16_t>(0x2500 | number), .dx = offset, .segment = segment};
  dos_interrupt(kDos, registers);
}

void start() {
  for (Vector& vector : vectors) {
    DosRegisters registers{.ax = static_cast<uint16_t>(0x3500 | vector.number)};
    dos_interrupt(kDos, registers);
    vector.old_segment = registers.es;
    vector.old_offset = registers.bx;
    set_vector(vector.number, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(vector.handler)));
  }
  vectors_taken = true;
}

// Standard output is handle 1; what cannot be written is dropped.
void write_output(const char* bytes, unsigned count) {
  unsigned moved = 0;
  write_fully(write, 1, reinterpret_cast<const unsigned char*>(bytes), count, &moved);
}

bool break_noted() { return dos_break_pressed != 0; }

// The keyboard buffer and the screen are the BIOS's: standard output may be
// redirected.
void show_break_end() {
  for (;;) {
    DosRegisters registers{.ax = 0x0100};  // a key waiting? ZF clear if so
    dos_interrupt(kKeyboard, registers);
    if (registers.zero) break;
    registers = {.ax = 0x0000};  // take it
    dos_interrupt(kKeyboard, registers);
  }
  DosRegisters page{.ax = 0x0F00};  // the active page, in BH
  dos_interrupt(kVideo, page);
  for (const char* character = "^C\r\n"; *character != '\0'; ++character) {
    DosRegisters registers{.ax = static_cast<uint16_t>(0x0E00 | static_cast<unsigned char>(*character)),
                           .bx = static_cast<uint16_t>(page.bx & 0xFF00)};
    dos_interrupt(kVideo, registers);
  }
}

// DOS gives INT 22h to 24h back by itself when a program ends, but not 1Bh.
void exit(int status) {
  if (vectors_taken) {
    for (const Vector& vector : vectors) set_vector(vector.number, vector.old_segment, vector.old_offset);
  }
  DosRegisters registers{.ax = static_cast<uint16_t>(0x4C00 | (status & 0xFF))};
  for (;;) dos_interrupt(kDos, registers);
}

}  // namespace

void dos_end_on_ctrl_c() {
  exit(kKeyboardInterrupt);
  __builtin_unreachable();
}

const Host dos_host = {
    .open_for_reading = open_for_reading,
    .open_for_update = open_for_update,
    .create = create,
    .read = read,
    .write = write,
    .seek = seek,
    .close = close,
    .rename = rename,
    .remove = remove,
    .start = start,
    .write_output = write_output,
    .break_noted = break_noted,
    .show_break_end = show_break_end,
    .exit = exit,
};

const Host* host = &dos_host;
