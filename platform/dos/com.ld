/* .COM image: DOS loads it at offset 100h of the program segment. Linked as
   ELF, where --gc-sections works, then copied out as a flat binary. The
   symbols below lowercase are the start-up's (start.asm) and the checks'
   and tests' (tools/, tests/support/link_map.py), read from the link map. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(start)

/* Bytes of stack placed right after .bss, and the heap room that the memory
   granted must hold besides: add_com_program's STACK_SIZE and HEAP_RESERVE.
   The build checks the stack against the program's deepest path. */
stack_size = DEFINED(com_stack_size) ? com_stack_size : 0x1000;
heap_reserve = DEFINED(com_heap_reserve) ? com_heap_reserve : 0;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Constructors would never run: there is no C++ run-time start-up. KEEP:
     nothing refers to the tables, so --gc-sections would drop them, and the
     assertion below with them. */
  .init_array : {
    init_array_start = .;
    KEEP(*(.init_array .init_array.* .ctors .ctors.*))
    init_array_end = .;
  }
  image_end = .;

  /* Not in the file: the start-up code zeroes it. */
  .bss (NOLOAD) : {
    bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    /* A multiple of 4, and so the stack top, which a multiple of 4 bytes
       of stack lies below: code built for a stack aligned to 4
       (-mpreferred-stack-boundary=2) keeps ESP so, and the heap's room,
       whose objects are aligned to 4, starts there. */
    . = ALIGN(4);
    stack_bottom = .;
  }
  bss_size = stack_bottom - bss_start;
  stack_top = stack_bottom + stack_size;
  /* heap_start of platform/dos/heap.cpp. As much of the heap as the program
     needs at the least lies below memory_end: the start-up ends the program
     at once where the memory granted does not reach it. */
  heap_start = stack_top;
  memory_end = heap_start + heap_reserve;
  memory_paragraphs = (memory_end + 15) >> 4;  /* what the start-up asks of DOS's grant */

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}

ASSERT(start == 0x100, "the start-up code must come first: DOS enters the image at its first byte")
ASSERT(stack_size % 4 == 0, "the stack's size (STACK_SIZE) must be a multiple of 4")
ASSERT(init_array_end == init_array_start, "a global needs a constructor, which nothing would run: give it none")
