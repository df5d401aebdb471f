#pragma once
// A test's way back from a program's exit on the memory host: the exit jumps
// to `memory_host_exit_point`, which the test sets with setjmp around the run.

#include <setjmp.h>

extern jmp_buf* memory_host_exit_point;
