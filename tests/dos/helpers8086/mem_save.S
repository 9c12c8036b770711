# MEMSAVE FILE SEG:OFF:LEN [SEG:OFF:LEN ...]: writes the bytes of each range
# (hexadecimal numbers) one after the other into FILE, closes it and ends
# with exit code 0 (1 when the file cannot be written). 8086 code, so that
# it can look at the machine around a program that stops on an 8086 or 286.

#include "platform/psp.h"

        .code16
        .arch   i8086

        .text
        .globl  _start
_start:
        cld
        movw    $PSP_TAIL_TEXT, %si
        call    SkipBlanks
        movw    %si, %dx        # the file name, made ASCIIZ in place
1:      lodsb
        cmpb    $' ', %al
        ja      1b
        jb      fail            # it ends the tail: no range given
        movb    $0, -1(%si)
        movb    $0x3C, %ah      # create the file
        xorw    %cx, %cx
        int     $0x21
        jc      fail
        movw    %ax, %bx
range:
        call    SkipBlanks
        cmpb    $' ', (%si)
        jb      done
        call    Hex             # segment
        pushw   %ax
        call    Hex             # offset
        pushw   %ax
        call    Hex             # length
        movw    %ax, %cx
        popw    %dx
        popw    %ax
        pushw   %ds
        movw    %ax, %ds
        movb    $0x40, %ah      # write CX bytes from DS:DX
        int     $0x21
        popw    %ds
        jc      fail
        jmp     range
done:
        movb    $0x3E, %ah      # close it before the end (see end_close.S)
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21
fail:
        movw    $0x4C01, %ax
        int     $0x21

#include "command_tail.inc"

        .section .note.GNU-stack, "", @progbits
