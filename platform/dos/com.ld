/* .COM image: DOS loads it at offset 100h of the program segment. Linked as
   ELF, where --gc-sections works, then copied out as a flat binary. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Bytes of stack placed right after .bss; the heap follows the stack. */
__stack_size = 0x1000;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Constructors would never run: there is no C++ run-time start-up. */
  .init_array : {
    __init_array_start = .;
    *(.init_array .init_array.* .ctors .ctors.*)
    __init_array_end = .;
  }
  __image_end = .;

  /* Not in the file: the start-up code zeroes it. */
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  __bss_size = __bss_end - __bss_start;
  __stack_top = __bss_end + __stack_size;
  __heap_start = __stack_top;

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}

ASSERT(__init_array_end == __init_array_start, "a global needs a constructor: make it constexpr")
ASSERT(__image_end - 0x100 <= __com_max_size, "the .COM program is above its size limit (MAX_SIZE)")
ASSERT(__stack_top <= 0xFFF0, "code, data and stack do not fit in one 64 KiB segment")
