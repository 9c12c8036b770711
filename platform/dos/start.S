# Start-up of a .COM program: CPU check, memory check, stack, .bss, then
# ProgramMain. DOS enters at 100h with CS=DS=ES=SS on the program segment
# prefix.

#include "platform/psp.h"

        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        # The memory granted ends at the segment in PSP:02h. In a block of
        # less than 64 KiB DOSBox still starts a .COM with SP at FFFEh, beyond
        # the block (FreeDOS keeps it inside), so SP goes to the block's end
        # before anything is pushed, and interrupts are off until then, since
        # an interrupt's frame would land there too. 8086 instructions, as
        # the CPU check's.
        cli
        movw    PSP_MEMORY_TOP, %ax
        movw    %cs, %bx
        subw    %bx, %ax                # paragraphs granted; 1000h and more pass
        cmpb    $0x10, %ah
        jae     1f
        movw    %ax, %sp
        movb    $4, %cl
        shlw    %cl, %sp                # the block's end, as an offset
1:      sti

        # The compiled code uses 32-bit registers from its first instruction,
        # so the check is in 8086 instructions. Setting FLAGS bits 12-14
        # (IOPL, NT) and reading them back: an 8086/80186 shows bits 12-15
        # stuck at 1, an 80286 in real mode all four stuck at 0, an 80386
        # bit 15 clear and some of bits 12-14 set.
        pushfw
        popw    %bx                     # FLAGS as DOS handed them over
        movw    %bx, %cx
        orb     $0x70, %ch
        pushw   %cx
        popfw
        pushfw
        popw    %cx
        pushw   %bx                     # leave FLAGS as they were
        popfw
        andb    $0xF0, %ch              # SF: bit 15 set; ZF: bits 12-15 clear
        movw    $no386_text, %dx        # MOV leaves the flags as they are
        movw    $0x4C01, %bx            # INT 21h AH=4Ch: exit code 1
        jle     .Lfail

        # DOS starts a .COM in any block that holds its image, so .bss, the
        # stack and the heap may lie beyond the memory granted: checked
        # before any of them is written.
        cmpw    $__memory_paragraphs, %ax
        movw    $dos_no_room_text, %dx  # below, or the program's own
        movb    $dos_no_room_exit_code, %bl  # BH holds AH=4Ch already
        jb      .Lfail

        cld
        movl    $__stack_top, %esp      # also clears the upper half of ESP

        # Zero .bss: DOS leaves whatever was in memory there.
        movw    $__bss_start, %di
        movw    $__bss_size, %cx
        xorb    %al, %al
        rep stosb

        # ProgramMain never returns, so it needs no return address.
        jmp     ProgramMain

.Lfail:
        movb    $0x09, %ah              # INT 21h AH=09h: display string
        int     $0x21
        xchgw   %bx, %ax                # AL is not kept across AH=09h
        int     $0x21

no386_text:
        .ascii  "Needs an 80386 or later.\r\n$"

        # Too little memory: the report (up to its '$') and the exit code.
        # Weak: a program that defines its own replaces them, and the linker
        # then drops this text. Its own goes in a section of this name too,
        # to stay near the start of the image: in the smallest block DOS's
        # stack lies over the image's end.
        .section .text.start.no_room, "a"
        .weak   dos_no_room_text
dos_no_room_text:
        .ascii  "Not enough memory\r\n$"
        .weak   dos_no_room_exit_code
        .set    dos_no_room_exit_code, 1

        .section .note.GNU-stack, "", @progbits
