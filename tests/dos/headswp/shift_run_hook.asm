; INT 13h hook of SHIFTRUN: counts the reads (AH=02h) of floppy drives
; (DL below 80h, so none of DOS's own hard-disk reads), keeps the buffer
; (ES:BX) of the first one and notes any read into another buffer, and
; counts the reads the BIOS refused (CF set) with the status (AH) of the
; last one. Other calls go straight on to the BIOS. 8086 instructions only.

        bits    16
        cpu     8086

global ShiftRunHook, shift_next, shift_buffer, shift_reads, shift_other_buffers
global shift_failed, shift_status

section .text.shift_hook progbits alloc exec nowrite align=1

ShiftRunHook:
        cmp     ah, 0x02
        jne     .pass
        test    dl, 0x80
        jnz     .pass
        cmp     word [cs:shift_reads], 0
        jne     .compare
        mov     [cs:shift_buffer+2], es
        mov     [cs:shift_buffer], bx
        jmp     .count
.compare:
        cmp     bx, [cs:shift_buffer]
        jne     .other
        push    ax
        mov     ax, es
        cmp     ax, [cs:shift_buffer+2]
        pop     ax
        je      .count
.other:
        inc     word [cs:shift_other_buffers]
.count:
        inc     word [cs:shift_reads]
        pushf                           ; as INT would, so the BIOS's IRET returns here
        call    far [cs:shift_next]
        push    bp                      ; the BIOS's CF goes into the caller's
        mov     bp, sp                  ; saved flags, its IF stays as it was
        jc      .failed
        and     word [bp+6], 0xFFFE
        pop     bp
        iret
.failed:
        or      word [bp+6], 1
        inc     word [cs:shift_failed]
        mov     [cs:shift_status], ah
        pop     bp
        iret
.pass:
        jmp     far [cs:shift_next]

section .bss.shift_hook nobits alloc noexec write align=1

shift_next:
        resw    2
shift_buffer:
        resw    2
shift_reads:
        resw    1
shift_other_buffers:
        resw    1
shift_failed:
        resw    1
shift_status:
        resb    1

section .note.GNU-stack noalloc noexec nowrite progbits
