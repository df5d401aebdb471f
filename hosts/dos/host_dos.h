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

// Raises an interrupt with these registers, through one of the stubs below.
// Each stub loads DS from ES (the registers' segment), raises its interrupt
// and returns with the flags the interrupt left.
using DosInterruptStub = void (*)();
void dos_raise(DosInterruptStub stub, DosRegisters& registers);
extern "C" void dos_int10(), dos_int16(), dos_int1b(), dos_int21(), dos_int23(), dos_int24();

extern const Host dos_host;
