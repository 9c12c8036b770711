; INT 10h hooks of RUNPROG /B and /C: a set-cursor call raises INT 1Bh (the
; Ctrl-Break interrupt) or INT 23h (Ctrl-C) before the BIOS service runs.
; INT 1Bh comes as the BIOS keyboard interrupt raises it, with DS on the
; data area (0040h), not on the interrupted program: a handler must reach
; its own flag through its own segment. 8086 instructions only.

        cpu     8086

BIOS_DATA_SEGMENT       equ     0x40

segment _TEXT public class=CODE align=1 use16
segment _BSS public class=BSS align=1 use16
group DGROUP _TEXT _BSS

global BreakOnCursorHook_, CtrlCOnCursorHook_, _break_hook_next

segment _TEXT

BreakOnCursorHook_:
        cmp     ah, 0x02
        jne     .chain
        push    ds
        push    ax
        mov     ax, BIOS_DATA_SEGMENT
        mov     ds, ax
        pop     ax
        int     0x1B
        pop     ds
.chain:
        jmp     far [cs:_break_hook_next]

CtrlCOnCursorHook_:
        cmp     ah, 0x02
        jne     .chain
        int     0x23
.chain:
        jmp     far [cs:_break_hook_next]

segment _BSS

_break_hook_next:                       ; the INT 10h vector they chain to
        resw    2
