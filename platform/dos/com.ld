/* .COM image: DOS loads it at offset 100h of the program segment. Linked as
   ELF, where --gc-sections works, then copied out as a flat binary. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Bytes of stack placed right after .bss; the heap follows the stack. A
   program's build may set its own (add_com_program's STACK_SIZE), which the
   build checks against the program's deepest path. */
__stack_size = DEFINED(__com_stack_size) ? __com_stack_size : 0x1000;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text.start.*)  /* what start-up may print, before DOS's stack can reach it */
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
    /* A multiple of 4, and so the stack top, which a multiple of 4 bytes
       of stack lies below: code built for a stack aligned to 4
       (-mpreferred-stack-boundary=2) keeps ESP so, and the heap's room,
       whose objects are aligned to 4, starts there. */
    . = ALIGN(4);
    __bss_end = .;
  }
  __bss_size = __bss_end - __bss_start;
  __stack_top = __bss_end + __stack_size;
  __heap_start = __stack_top;

  /* Not in the file: as much of the heap as the program needs at the least,
     reserved with objects in section .heap (which Allocate hands out as the
     rest of the heap). The start-up ends the program at once where the
     memory granted does not reach its end. */
  .heap __heap_start (NOLOAD) : { KEEP(*(.heap)) }
  __memory_paragraphs = (__heap_start + SIZEOF(.heap) + 15) >> 4;

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}

ASSERT(_start == 0x100, "the start-up code must come first: DOS enters the image at its first byte")
ASSERT(__stack_size % 4 == 0, "the stack's size (STACK_SIZE) must be a multiple of 4")
ASSERT(SIZEOF(.heap) == 0 || ADDR(.heap) == __heap_start, "the heap room must start at the stack top")
ASSERT(__init_array_end == __init_array_start, "a global needs a constructor: make it constexpr")
ASSERT(__image_end - 0x100 <= __com_max_size, "the .COM program is above its size limit (MAX_SIZE)")
ASSERT(__heap_start + SIZEOF(.heap) <= 0xFFF0, "code, data, stack and heap room do not fit in one 64 KiB segment")
