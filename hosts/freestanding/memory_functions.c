// The C library functions that a compiler may call for copies, moves, clears
// and comparisons, for the programs that link no C library: the DOS programs
// and the WebAssembly module. Compiled so that no loop here becomes a call
// of the very function it is in (-fno-builtin; the DOS toolchain also turns
// off GCC's loop patterns).

#include <stddef.h>

void* memset(void* target, int value, size_t count) {
  unsigned char* bytes = target;
  while (count-- > 0) *bytes++ = (unsigned char)value;
  return target;
}

void* memcpy(void* restrict target, const void* restrict source, size_t count) {
  unsigned char* to = target;
  const unsigned char* from = source;
  while (count-- > 0) *to++ = *from++;
  return target;
}

void* memmove(void* target, const void* source, size_t count) {
  unsigned char* to = target;
  const unsigned char* from = source;
  if (to < from) {
    while (count-- > 0) *to++ = *from++;
  } else {
    while (count-- > 0) to[count] = from[count];
  }
  return target;
}

int memcmp(const void* a, const void* b, size_t count) {
  const unsigned char* x = a;
  const unsigned char* y = b;
  for (; count > 0; --count, ++x, ++y) {
    if (*x != *y) return *x - *y;
  }
  return 0;
}
