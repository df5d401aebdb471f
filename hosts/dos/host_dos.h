#pragma once
// The DOS host makes every interrupt call through `dos_interrupt`, so that a
// test can fail any call, or raise Ctrl-C, Ctrl-Break or a critical error
// before it, with the registers the real event would give.

#include <stdint.h>

#include "host.h"

struct DosRegisters {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  uint16_t segment = 0;  // DS and ES during the call; 0 for the program's own
  uint16_t es = 0;       // ES after the call
  bool carry = false;    // after the call: a DOS call failed
  bool zero = false;     // after the call
};

using DosInterruptCall = void (*)(uint8_t number, DosRegisters& registers);
extern DosInterruptCall dos_interrupt;

// Interrupt `number` with these registers. The compiler takes DS = ES = SS for
// granted, so both come back as they were.
template <uint8_t number>
void dos_raise_interrupt(DosRegisters& registers) {
  uint16_t ax = registers.ax, bx = registers.bx, cx = registers.cx, dx = registers.dx;
  uint16_t si = registers.si, di = registers.di;
  uint16_t segment = registers.segment;
  if (segment == 0) __asm__("movw %%ds, %0" : "=r"(segment));
  uint16_t es = 0;
  bool carry = false, zero = false;
  // The memory operands are used before the pushes and after the pops, where
  // the stack pointer is as the compiler left it.
  __asm__ volatile(
      "movw %[segment], %%es\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "popw %%ds\n\t"
      "int %[number]\n\t"
      "popw %%ds\n\t"
      "setc %[carry]\n\t"
      "setz %[zero]\n\t"
      "movw %%es, %[es]\n\t"
      "pushw %%ds\n\t"
      "popw %%es"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), [es] "=m"(es), [carry] "=m"(carry),
        [zero] "=m"(zero)
      : [segment] "m"(segment), [number] "i"(number)
      : "memory", "cc");
  registers = {ax, bx, cx, dx, si, di, registers.segment, es, carry, zero};
}

extern const Host dos_host;
