# The glove box of the DOS test helpers (int_call.h): loads every register
# from a Regs block, calls the service and stores every register and the
# flags back. No service is trusted to keep anything: not the caller's
# registers, nor SS:SP (DOS 2's EXEC loses them), nor DF. The compiled
# code's world comes back as start.S made it: CS=DS=ES=SS, DF clear, the
# upper half of ESP clear. Its cells are CS-relative, where a lost SS:SP
# cannot hide them; it is not reentrant, and nothing that it calls calls it.

        .code16
        .set    REGS_WORDS, 9           # ax bx cx dx si di ds es flags
        .set    REGS_SI, 8
        .set    REGS_DS, 12
        .set    REGS_ES, 14

        .section .text.int_call, "ax"
        .globl  IntCall
# void IntCall(uint8_t vector, Regs& regs), -mregparm=3: AL, EDX.
IntCall:
        pushal
        pushw   %fs
        pushw   %gs
        movw    %dx, %cs:int_call_regs
        movw    %sp, %cs:int_call_sp

        # The vector's handler, called as INT would: flags pushed, IF clear,
        # a far call. The number is a parameter, and this way the code is
        # never patched.
        movzbw  %al, %bx
        shlw    $2, %bx
        xorw    %ax, %ax
        movw    %ax, %fs
        movl    %fs:(%bx), %eax
        movl    %eax, %cs:int_call_handler

        movw    %dx, %si
        movw    (%si), %ax
        movw    2(%si), %bx
        movw    4(%si), %cx
        movw    6(%si), %dx
        movw    10(%si), %di
        movw    REGS_ES(%si), %es
        pushw   REGS_DS(%si)
        movw    REGS_SI(%si), %si
        popw    %ds
        clc                             # a service that leaves CF alone succeeded
        pushfw
        cli
        lcallw  *%cs:int_call_handler

        # SS:SP first, keeping every register and flag the service gave.
        movw    %ax, %cs:int_call_ax
        movw    %cs, %ax
        movw    %ax, %ss
        movw    %cs:int_call_sp, %sp
        movw    %cs:int_call_ax, %ax
        pushfw
        pushw   %es
        pushw   %ds
        pushw   %di
        pushw   %si
        pushw   %dx
        pushw   %cx
        pushw   %bx
        pushw   %ax
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        movzwl  %sp, %esp
        movw    %sp, %si                # the nine words, in Regs order
        movw    %cs:int_call_regs, %di
        movw    $REGS_WORDS, %cx
        rep movsw
        addw    $2 * REGS_WORDS, %sp
        popw    %gs
        popw    %fs
        popal
        retl

        .section .bss.int_call, "aw", @nobits
int_call_handler:                       # offset, segment
        .skip   4
int_call_regs:
        .skip   2
int_call_sp:
        .skip   2
int_call_ax:
        .skip   2

        .section .note.GNU-stack, "", @progbits
