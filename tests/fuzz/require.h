#pragma once
// A broken invariant ends the fuzz run: libFuzzer reports the crash and keeps
// the input that caused it.

#include <stdio.h>
#include <stdlib.h>

#define REQUIRE(condition)                                                           \
  do {                                                                               \
    if (!(condition)) {                                                              \
      fprintf(stderr, "%s:%d: broken invariant: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                       \
    }                                                                                \
  } while (false)
