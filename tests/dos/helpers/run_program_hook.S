# INT 10h hooks of RUNPROG /B and /C: a set-cursor call raises INT 1Bh (the
# Ctrl-Break interrupt) or INT 23h (Ctrl-C) before the BIOS service runs.
# INT 1Bh comes as the BIOS keyboard interrupt raises it, with DS on the
# data area (0040h), not on the interrupted program: a handler must reach
# its own flag through its own segment.

        .code16
        .section .text.break_hook, "ax"
        .globl  BreakOnCursorHook
BreakOnCursorHook:
        cmpb    $0x02, %ah
        jne     1f
        pushw   %ds
        pushw   $0x40
        popw    %ds
        int     $0x1B
        popw    %ds
1:      ljmpw   *%cs:break_hook_next

        .globl  CtrlCOnCursorHook
CtrlCOnCursorHook:
        cmpb    $0x02, %ah
        jne     1f
        int     $0x23
1:      ljmpw   *%cs:break_hook_next

        .section .note.GNU-stack, "", @progbits
