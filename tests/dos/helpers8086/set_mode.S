# SETMODE MODE ROW COLUMN (hexadecimal): sets a video mode through the BIOS,
# which clears the screen, and puts the cursor of page 0 at ROW, COLUMN.
# 8086 code, for the machines that VIDSET cannot run on; the shell's CLS is
# no help there, as DOSBox-X crashes now and then in its escape sequence.

#include "platform/psp.h"

        .code16
        .arch   i8086

        .text
        .globl  _start
_start:
        cld
        movw    $PSP_TAIL_TEXT, %si
        call    SkipBlanks
        call    Hex
        pushw   %si             # not every BIOS keeps it
        xorb    %ah, %ah        # INT 10h AH=00h: set mode AL
        int     $0x10
        popw    %si
        call    SkipBlanks
        call    Hex
        pushw   %ax
        call    SkipBlanks
        call    Hex
        movb    %al, %dl        # column
        popw    %ax
        movb    %al, %dh        # row
        xorb    %bh, %bh
        movb    $0x02, %ah      # INT 10h AH=02h: set the cursor of page BH
        int     $0x10
        movw    $0x4C00, %ax
        int     $0x21

#include "command_tail.inc"

        .section .note.GNU-stack, "", @progbits
