; Resident part of INT13REC: logs every INT 13h call (AX, CX, DX, ES, BX)
; and passes it on to the BIOS. AX=FE52h instead answers AX=5243h with ES:BX
; on the log (a word count, then the entries), so a later run can dump it.
; Calls made while DOS is busy (its InDOS flag set) are DOS's own, on a DOS
; that reads its drives through INT 13h (FreeDOS): they are not logged.
; 8086 instructions only.

        bits    16
        cpu     8086

QUERY           equ     0xFE52
ANSWER          equ     0x5243
ENTRY_SIZE      equ     10
MAX_ENTRIES     equ     1024

global Int13Hook, int13_next, int13_indos, int13_log, int13_resident_end

section .text.int13_hook progbits alloc exec nowrite align=1

Int13Hook:
        cmp     ax, QUERY
        jne     .call
        mov     ax, ANSWER
        push    cs
        pop     es
        mov     bx, int13_log
        iret
.call:
        push    si
        push    di
        push    ds
        lds     si, [cs:int13_indos]
        cmp     byte [si], 0
        pop     ds
        jne     .chain
        mov     si, [cs:int13_log]
        cmp     si, MAX_ENTRIES
        jae     .chain
        inc     word [cs:int13_log]
        mov     di, si                  ; entry offset: count * 10
        shl     si, 1
        shl     di, 1
        shl     di, 1
        shl     di, 1
        add     si, di
        mov     [cs:int13_log+2+si], ax
        mov     [cs:int13_log+4+si], cx
        mov     [cs:int13_log+6+si], dx
        mov     [cs:int13_log+8+si], es
        mov     [cs:int13_log+10+si], bx
.chain:
        pop     di
        pop     si
        jmp     far [cs:int13_next]

section .bss.int13_hook nobits alloc noexec write align=1

int13_next:
        resw    2
int13_indos:                           ; far pointer to DOS's InDOS flag
        resw    2
int13_log:
        resb    2 + ENTRY_SIZE * MAX_ENTRIES
int13_resident_end:                    ; INT 21h AH=31h keeps the program up to here

section .note.GNU-stack noalloc noexec nowrite progbits
