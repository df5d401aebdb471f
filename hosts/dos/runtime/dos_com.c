// The start-up of the DOS programs (the memory functions the compiler may
// call are hosts/freestanding/). A .COM program starts at offset 0x100 with CS = DS = ES
// = SS, SP at the top of its 64 KiB segment and the direction flag unknown.

#include <stddef.h>

int main(int argument_count, char** arguments);

// The command line, as DOS leaves it in the program segment prefix: a length
// byte, then the characters after the program's name (com.ld).
extern const volatile unsigned char dos_psp_command_tail[128];

// main's arguments: an empty program name, then the words of a copy of the
// command line, split at spaces and tabs. The command line itself stays as it
// is, for the test builds (raise.cpp).
enum { kMaxArguments = 64 };
static char dos_command_line[128];
static char* dos_arguments[kMaxArguments + 2];

// Called from dos_start only: marked used, so that the link-time optimizer
// keeps it under its name.
__attribute__((used)) int dos_main(void) {
  unsigned length = dos_psp_command_tail[0];
  int count = 0;
  dos_arguments[count++] = "";
  for (unsigned i = 0; i < length && i < sizeof dos_command_line - 1; ++i) {
    char character = (char)dos_psp_command_tail[i + 1];
    if (character != ' ' && character != '\t') {
      if ((i == 0 || dos_command_line[i - 1] == 0) && count <= kMaxArguments) {
        dos_arguments[count++] = &dos_command_line[i];
      }
      dos_command_line[i] = character;
    }
  }
  dos_arguments[count] = NULL;
  return main(count, dos_arguments);
}

// The processor check comes first and uses 8086 instructions only: on an
// 8086 or 80186 the flag bits 12 to 15 cannot be cleared, on an 80286 in real
// mode they cannot be set. Then the compiler's assumptions are made true: the
// direction flag clear, ESP = SP, the zeroed data zeroed and the constructors
// run. GCC's 16-bit functions return with a 32-bit RETL, so they are called
// with CALLL. The exit status is main's return value (by way of dos_main,
// which gives main the command line).
__asm__(
    "  .section .text.dos_start,\"ax\",@progbits\n"
    "  .code16\n"
    "  .globl dos_start\n"
    "dos_start:\n"
    "  pushfw\n"
    "  pushfw\n"
    "  popw %ax\n"
    "  andw $0x0fff, %ax\n"
    "  pushw %ax\n"
    "  popfw\n"
    "  pushfw\n"
    "  popw %ax\n"
    "  andw $0xf000, %ax\n"
    "  cmpw $0xf000, %ax\n"
    "  je dos_not_386\n"
    "  pushfw\n"
    "  popw %ax\n"
    "  orw $0xf000, %ax\n"
    "  pushw %ax\n"
    "  popfw\n"
    "  pushfw\n"
    "  popw %ax\n"
    "  testw $0xf000, %ax\n"
    "  jz dos_not_386\n"
    "  popfw\n"
    "  cld\n"
    "  movzwl %sp, %esp\n"
    "  movw $dos_bss_start, %di\n"
    "  movw $dos_bss_end, %cx\n"
    "  subw %di, %cx\n"
    "  xorw %ax, %ax\n"
    "  rep stosb\n"
    "  movw $dos_init_array_start, %si\n"
    "1:\n"
    "  cmpw $dos_init_array_end, %si\n"
    "  jae 2f\n"
    "  calll *(%si)\n"  // a constructor keeps ESI, as every function does
    "  addw $4, %si\n"
    "  jmp 1b\n"
    "2:\n"
    "  calll dos_main\n"
    "  movb $0x4c, %ah\n"
    "  int $0x21\n"
    "dos_not_386:\n"
    "  popfw\n"
    "  movw $dos_not_386_message, %dx\n"
    "  movb $0x09, %ah\n"
    "  int $0x21\n"
    "  movw $0x4cff, %ax\n"
    "  int $0x21\n"
    "dos_not_386_message:\n"
    "  .ascii \"This program needs a 386 or later processor.\\r\\n$\"\n"
    "  .code16gcc\n"
    "  .text\n");
