; INT 10h hooks of RUNPROG /B and /C: a set-cursor call raises INT 1Bh (the
; Ctrl-Break interrupt) or INT 23h (Ctrl-C) before the BIOS service runs.
; INT 1Bh comes as the BIOS keyboard interrupt raises it, with DS on the
; data area (0040h), not on the interrupted program: a handler must reach
; its own flag through its own segment. Interrupt handlers, never called
; from the compiled code.

        bits    16
        cpu     386

BIOS_DATA_SEGMENT       equ     0x40

global BreakOnCursorHook, CtrlCOnCursorHook, break_hook_next

section .text.break_hook progbits alloc exec nowrite align=1

BreakOnCursorHook:
        cmp     ah, 0x02
        jne     .chain
        push    ds
        push    BIOS_DATA_SEGMENT
        pop     ds
        int     0x1B
        pop     ds
.chain:
        jmp     far [cs:break_hook_next]

CtrlCOnCursorHook:
        cmp     ah, 0x02
        jne     .chain
        int     0x23
.chain:
        jmp     far [cs:break_hook_next]

section .bss.break_hook nobits alloc noexec write align=1

break_hook_next:                        ; the INT 10h vector they chain to
        resw    2

section .note.GNU-stack noalloc noexec nowrite progbits
