/* A flat .COM file: DOS loads it at offset 0x100 of one 64 KiB segment that
   CS, DS, ES and SS all point at, and sets SP to the segment's top. The file
   holds code and data; the zeroed data follows it in memory, and the stack
   grows down from the top towards it.

   The link makes an ELF file, so that --gc-sections drops every function and
   datum no one uses; objcopy -O binary then writes the .COM file from it
   (hosts/dos/CMakeLists.txt). A program's own link script (UPGRD121.ld and
   the like) sets dos_file_budget, its size limit, and includes this one. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(dos_start)

/* In the program segment prefix before the program: the command line, a
   length byte and the characters after the program's name. */
dos_psp_command_tail = 0x80;

PHDRS { program PT_LOAD; }

SECTIONS {
  . = 0x100;
  .text : {
    KEEP(*(.text.dos_start))  /* the entry point is the file's first byte */
    *(.text .text.*)
  } :program
  .rodata : { *(.rodata .rodata.*) } :program
  .data : {
    *(.data .data.*)
    *(.data.rel.ro .data.rel.ro.*)  /* the vtables */
    . = ALIGN(4);
    dos_init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    dos_init_array_end = .;
  } :program
  /* Sections a static link of 32-bit objects may make, none of which a
     .COM program has: they must stay empty (asserted below). */
  .got : { *(.got) *(.got.plt) *(.igot.plt) *(.iplt) } :program
  .rel.dyn : { *(.rel.*) } :program
  dos_file_end = .;
  .bss (NOLOAD) : {
    dos_bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    dos_bss_end = .;
  } :program
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) }
}

/* The stack needs the rest of the segment: at least 8 KiB of it. */
ASSERT(dos_bss_end <= 0xE000, "the program leaves too little room for its stack")
ASSERT(SIZEOF(.got) == 0 && SIZEOF(.rel.dyn) == 0, "the program needs relocations, which a .COM file cannot have")
/* A test build has no budget of its own: the stack's limit above is its. */
ASSERT(dos_file_end - 0x100 <= (DEFINED(dos_file_budget) ? dos_file_budget : 0xE000),
       "the .COM file is larger than its budget (dos_file_budget in its link script)")
