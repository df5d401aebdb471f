/* A flat .COM file: DOS loads it at offset 0x100 of one 64 KiB segment that
   CS, DS, ES and SS all point at, and sets SP to the segment's top. The file
   holds code and data; the zeroed data follows it in memory, and the stack
   grows down from the top towards it. */
OUTPUT_FORMAT(binary)
ENTRY(dos_start)

/* In the program segment prefix before the program: the command line, a
   length byte and the characters after the program's name. */
dos_psp_command_tail = 0x80;

SECTIONS {
  . = 0x100;
  .text : {
    KEEP(*(.text.dos_start))  /* the entry point is the file's first byte */
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    *(.data.rel.ro .data.rel.ro.*)  /* the vtables */
    . = ALIGN(4);
    dos_init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    dos_init_array_end = .;
  }
  .bss (NOLOAD) : {
    dos_bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    dos_bss_end = .;
  }
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) }
}

/* The stack needs the rest of the segment: at least 8 KiB of it. */
ASSERT(dos_bss_end <= 0xE000, "the program leaves too little room for its stack")
