; INT 13h hook of SHIFTRUN: counts the reads (AH=02h) of floppy drives
; (DL below 80h, so none of DOS's own hard-disk reads), keeps the buffer
; (ES:BX) of the first one and notes any read into another buffer, and
; counts the reads the BIOS refused (CF set) with the status (AH) of the
; last one. Other calls go straight on to the BIOS. 8086 instructions only.

        cpu     8086

segment _TEXT public class=CODE align=1 use16
segment _BSS public class=BSS align=1 use16
group DGROUP _TEXT _BSS

global ShiftRunHook_, _shift_next, _shift_buffer, _shift_reads, _shift_other_buffers
global _shift_failed, _shift_status

segment _TEXT

ShiftRunHook_:
        cmp     ah, 0x02
        jne     .pass
        test    dl, 0x80
        jnz     .pass
        cmp     word [cs:_shift_reads], 0
        jne     .compare
        mov     [cs:_shift_buffer+2], es
        mov     [cs:_shift_buffer], bx
        jmp     .count
.compare:
        cmp     bx, [cs:_shift_buffer]
        jne     .other
        push    ax
        mov     ax, es
        cmp     ax, [cs:_shift_buffer+2]
        pop     ax
        je      .count
.other:
        inc     word [cs:_shift_other_buffers]
.count:
        inc     word [cs:_shift_reads]
        pushf                           ; as INT would, so the BIOS's IRET returns here
        call    far [cs:_shift_next]
        push    bp                      ; the BIOS's CF goes into the caller's
        mov     bp, sp                  ; saved flags, its IF stays as it was
        jc      .failed
        and     word [bp+6], 0xFFFE
        pop     bp
        iret
.failed:
        or      word [bp+6], 1
        inc     word [cs:_shift_failed]
        mov     [cs:_shift_status], ah
        pop     bp
        iret
.pass:
        jmp     far [cs:_shift_next]

segment _BSS

_shift_next:
        resw    2
_shift_buffer:
        resw    2
_shift_reads:
        resw    1
_shift_other_buffers:
        resw    1
_shift_failed:
        resw    1
_shift_status:
        resb    1
