; LEAVE23: points INT 23h (Ctrl-C) at a handler of its own and ends through
; INT 21h AH=4Ch with exit code 0 without giving the vector back: the fault
; that the Ctrl-Break and Ctrl-C checks must see, although DOS puts INT 23h
; back from the PSP once the program has ended (RUNPROG /V records it at the
; AH=4Ch call). It leaves INT 1Bh alone, which DOS would not put back. 8086
; code: the whole program, no start-up but its own.

        bits    16
        cpu     8086

global start

; The image's first byte, where DOS enters it (com.ld puts this section first).
section .text.start progbits alloc exec nowrite align=1
start:
        mov     dx, handler             ; DS = CS: DS:DX is the handler
        mov     ax, 0x2523              ; set the INT 23h vector
        int     0x21
        mov     ax, 0x4C00
        int     0x21

handler:
        iret

section .note.GNU-stack noalloc noexec nowrite progbits
