# ENDCLOSE: stays resident and, when a program ends (INT 21h AH=4Ch or
# AH=00h), closes each of its handles through INT 21h AH=3Eh before it passes
# the call on to DOS, which then finds them closed. DOSBox-X in WebAssembly
# crashes now and then when DOS itself closes a written file at a program's
# end (a redirected standard output); an explicit close of the same file
# never did. It prints nothing. 8086 code, so that it runs on every
# processor the tests emulate.

#include "platform/psp.h"

        .code16
        .arch   i8086
        .set    TERMINATE, 0x4C
        .set    GET_PSP, 0x62
        .set    CLOSE, 0x3E
        .set    UNUSED, 0xFF

        .text
        .globl  _start
_start:
        jmp     install

hook:
        cmpb    $TERMINATE, %ah
        je      1f
        testb   %ah, %ah
        jz      1f
        ljmp    *%cs:next
1:      pushw   %ax
        pushw   %bx
        pushw   %cx
        pushw   %si
        pushw   %ds
        movb    $GET_PSP, %ah
        pushfw
        lcall   *%cs:next
        movw    %bx, %ds
        movw    PSP_JFT_SIZE, %cx
        ldsw    PSP_JFT, %si
        xorw    %bx, %bx
2:      cmpw    %cx, %bx
        jae     4f
        cmpb    $UNUSED, (%bx,%si)
        je      3f
        movb    $CLOSE, %ah
        pushfw
        lcall   *%cs:next
3:      incw    %bx
        jmp     2b
4:      popw    %ds
        popw    %si
        popw    %cx
        popw    %bx
        popw    %ax
        ljmp    *%cs:next

next:   .word   0, 0            # the INT 21h vector the hook chains to
resident_end:

install:
        movw    $0x3521, %ax    # get the INT 21h vector: ES:BX
        int     $0x21
        movw    %bx, next
        movw    %es, next+2
        movw    $0x2521, %ax    # set it to the hook (DS:DX)
        movw    $hook, %dx
        int     $0x21
        movw    $resident_end+15, %dx
        movb    $4, %cl
        shrw    %cl, %dx
        movw    $0x3100, %ax    # stay resident, exit code 0
        int     $0x21

        .section .note.GNU-stack, "", @progbits
