# The Ctrl-Break (INT 1Bh) and Ctrl-C (INT 23h) handler: it only raises the
# break flag. DS is the interrupted code's, hence the CS override (CS = DS
# in a .COM program); IRET lets the interrupted code carry on.

        .code16
        .section .text.break_handler, "ax"
        .globl  DosBreakHandler
DosBreakHandler:
        movb    $1, %cs:dos_break_flag
        iretw

        .section .note.GNU-stack, "", @progbits
