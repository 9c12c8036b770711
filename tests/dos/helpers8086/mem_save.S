# MEMSAVE FILE SEG:OFF:LEN [SEG:OFF:LEN ...]: writes the bytes of each range
# (hexadecimal numbers) one after the other into FILE, closes it and ends
# with exit code 0 (1 when the file cannot be written). 8086 code, so that
# it can look at the machine around a program that stops on an 8086 or 286.

        .code16
        .arch   i8086
        .set    TAIL, 0x81

        .text
        .globl  _start
_start:
        cld
        movw    $TAIL, %si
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

# Moves SI past blanks and tabs.
SkipBlanks:
        cmpb    $' ', (%si)
        je      1f
        cmpb    $'\t', (%si)
        jne     2f
1:      incw    %si
        jmp     SkipBlanks
2:      ret

# The hexadecimal number at SI into AX; SI ends after a ':' that ends it,
# or on any other character that does.
Hex:
        xorw    %di, %di
1:      lodsb
        movb    %al, %ah
        subb    $'0', %al
        cmpb    $9, %al
        jbe     2f
        movb    %ah, %al
        andb    $0xDF, %al      # upper case
        subb    $'A', %al
        cmpb    $5, %al
        ja      3f
        addb    $10, %al
2:      movb    $4, %cl
        shlw    %cl, %di
        xorb    %ah, %ah
        addw    %ax, %di
        jmp     1b
3:      cmpb    $':', %ah
        je      4f
        decw    %si
4:      movw    %di, %ax
        ret

        .section .note.GNU-stack, "", @progbits
