; MEMSAVE FILE SEG:OFF:LEN [SEG:OFF:LEN ...]: writes the bytes of each range
; (hexadecimal numbers) one after the other into FILE, closes it and ends
; with exit code 0 (1 when the file cannot be written). 8086 code, so that
; it can look at the machine around a program that stops on an 8086 or 286:
; the whole program, no start-up but its own.

        bits    16
        cpu     8086

%include "platform/psp.inc"

global start

; The image's first byte, where DOS enters it (com.ld puts this section first).
section .text.start progbits alloc exec nowrite align=1
start:
        cld
        mov     si, PSP_TAIL_TEXT
        call    SkipBlanks
        mov     dx, si                  ; the file name, made ASCIIZ in place
.name:
        lodsb
        cmp     al, ' '
        ja      .name
        jb      fail                    ; it ends the tail: no range given
        mov     byte [si-1], 0
        mov     ah, 0x3C                ; create the file
        xor     cx, cx
        int     0x21
        jc      fail
        mov     bx, ax
range:
        call    SkipBlanks
        cmp     byte [si], ' '
        jb      done
        call    Hex                     ; segment
        push    ax
        call    Hex                     ; offset
        push    ax
        call    Hex                     ; length
        mov     cx, ax
        pop     dx
        pop     ax
        push    ds
        mov     ds, ax
        mov     ah, 0x40                ; write CX bytes from DS:DX
        int     0x21
        pop     ds
        jc      fail
        jmp     range
done:
        mov     ah, 0x3E                ; close it before the end (see end_close.asm)
        int     0x21
        mov     ax, 0x4C00
        int     0x21
fail:
        mov     ax, 0x4C01
        int     0x21

%include "tests/dos/helpers8086/command_tail.inc"

section .note.GNU-stack noalloc noexec nowrite progbits
