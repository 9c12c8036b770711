; SETMODE MODE ROW COLUMN (hexadecimal): sets a video mode through the BIOS,
; which clears the screen, and puts the cursor of page 0 at ROW, COLUMN.
; 8086 code, for the machines that VIDSET cannot run on; the shell's CLS is
; no help there, as DOSBox-X crashes now and then in its escape sequence.
; The whole program, no start-up but its own.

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
        call    Hex
        push    si                      ; not every BIOS keeps it
        xor     ah, ah                  ; INT 10h AH=00h: set mode AL
        int     0x10
        pop     si
        call    SkipBlanks
        call    Hex
        push    ax
        call    SkipBlanks
        call    Hex
        mov     dl, al                  ; column
        pop     ax
        mov     dh, al                  ; row
        xor     bh, bh
        mov     ah, 0x02                ; INT 10h AH=02h: set the cursor of page BH
        int     0x10
        mov     ax, 0x4C00
        int     0x21

%include "tests/dos/helpers8086/command_tail.inc"

section .note.GNU-stack noalloc noexec nowrite progbits
