; ENDCLOSE: stays resident and, when a program ends (INT 21h AH=4Ch or
; AH=00h), closes each of its handles through INT 21h AH=3Eh before it passes
; the call on to DOS, which then finds them closed. DOSBox-X in WebAssembly
; crashes now and then when DOS itself closes a written file at a program's
; end (a redirected standard output); an explicit close of the same file
; never did. It prints nothing. 8086 code, so that it runs on every
; processor the tests emulate: the whole program, no start-up but its own.

        bits    16
        cpu     8086

%include "platform/psp.inc"

TERMINATE       equ     0x4C
GET_PSP         equ     0x62
CLOSE           equ     0x3E
UNUSED          equ     0xFF

global start

; The image's first byte, where DOS enters it (com.ld puts this section first).
section .text.start progbits alloc exec nowrite align=1
start:
        jmp     install

hook:
        cmp     ah, TERMINATE
        je      .close
        test    ah, ah
        jz      .close
        jmp     far [cs:next]
.close:
        push    ax
        push    bx
        push    cx
        push    si
        push    ds
        mov     ah, GET_PSP
        pushf
        call    far [cs:next]
        mov     ds, bx
        mov     cx, [PSP_JFT_SIZE]
        lds     si, [PSP_JFT]
        xor     bx, bx
.handle:
        cmp     bx, cx
        jae     .pass
        cmp     byte [bx+si], UNUSED
        je      .unused
        mov     ah, CLOSE
        pushf
        call    far [cs:next]
.unused:
        inc     bx
        jmp     .handle
.pass:
        pop     ds
        pop     si
        pop     cx
        pop     bx
        pop     ax
        jmp     far [cs:next]

next:   dw      0, 0                    ; the INT 21h vector the hook chains to
resident_end:

install:
        mov     ax, 0x3521              ; get the INT 21h vector: ES:BX
        int     0x21
        mov     [next], bx
        mov     [next+2], es
        mov     ax, 0x2521              ; set it to the hook (DS:DX)
        mov     dx, hook
        int     0x21
        mov     dx, resident_end + 15
        mov     cl, 4
        shr     dx, cl
        mov     ax, 0x3100              ; stay resident, exit code 0
        int     0x21

section .note.GNU-stack noalloc noexec nowrite progbits
