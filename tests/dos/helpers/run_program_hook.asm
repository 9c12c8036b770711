; INT 10h hooks of RUNPROG /B and /C: a set-cursor call raises INT 1Bh (the
; Ctrl-Break interrupt) or INT 23h (Ctrl-C) before the BIOS service runs.
; INT 1Bh comes as the BIOS keyboard interrupt raises it, with DS on the
; data area (0040h), not on the interrupted program: a handler must reach
; its own flag through its own segment.
; INT 21h hook of RUNPROG /V: at the program's own AH=4Ch, the INT 1Bh and
; 23h vectors as it leaves them, before DOS puts 23h back from the PSP.
; Interrupt handlers, never called from the compiled code.

        bits    16
        cpu     386

BIOS_DATA_SEGMENT       equ     0x40

global BreakOnCursorHook, CtrlCOnCursorHook, break_hook_next
global ExitVectorsHook, exit_hook_next, exit_vectors, exit_seen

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

TERMINATE               equ     0x4C
CTRL_BREAK_CELL         equ     0x1B * 4
CTRL_C_CELL             equ     0x23 * 4

section .text.exit_hook progbits alloc exec nowrite align=1

ExitVectorsHook:
        cmp     ah, TERMINATE
        jne     .chain
        push    ds
        push    eax
        xor     ax, ax
        mov     ds, ax
        mov     eax, [CTRL_BREAK_CELL]
        mov     [cs:exit_vectors], eax
        mov     eax, [CTRL_C_CELL]
        mov     [cs:exit_vectors + 4], eax
        mov     byte [cs:exit_seen], 1
        pop     eax
        pop     ds
.chain:
        jmp     far [cs:exit_hook_next]

section .bss.break_hook nobits alloc noexec write align=1

break_hook_next:                        ; the INT 10h vector they chain to
        resw    2

section .bss.exit_hook nobits alloc noexec write align=1

exit_hook_next:                         ; the INT 21h vector it chains to
        resw    2
exit_vectors:                           ; 1Bh, 23h: offset, segment each
        resw    4
exit_seen:                              ; 1 once the program called AH=4Ch
        resb    1

section .note.GNU-stack noalloc noexec nowrite progbits
