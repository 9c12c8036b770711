; Ctrl-Break and Ctrl-C: INT 1Bh and INT 23h taken over for the run, and
; their handler, which only raises the break flag (BreakPressed, in
; include/platform_inline.h, reads it). Here rather than in C++: each vector
; pair is two DOS calls between which only AL changes, and DOS keeps every
; register it does not return.

; Called from the compiled code as its functions are (-m16 -mregparm=3): a
; 32-bit return address, so O32 RET, and EAX, ECX, EDX and EBX free to
; change (-fcall-used-ebx); ES must come back equal to DS, as the compiled
; code takes it to be.

        bits    16
        cpu     386

global InstallBreakHandlers, RestoreBreakHandlers, dos_break_flag

%define CTRL_BREAK_VECTOR 0x1B
%define CTRL_C_VECTOR 0x23
%define GET_VECTOR 0x35                 ; INT 21h AH=35h: vector AL into ES:BX
%define SET_VECTOR 0x25                 ; INT 21h AH=25h: vector AL to DS:DX

section .text.break progbits alloc exec nowrite align=1

; platform::InstallBreakHandlers (extern "C").
InstallBreakHandlers:
        mov     ax, GET_VECTOR << 8 | CTRL_BREAK_VECTOR
        int     0x21
        mov     [saved_ctrl_break], bx
        mov     [saved_ctrl_break + 2], es
        mov     al, CTRL_C_VECTOR
        int     0x21
        mov     [saved_ctrl_c], bx
        mov     [saved_ctrl_c + 2], es
        mov     byte [installed], 1
        push    ds
        pop     es
        ; DS = CS in a .COM program, so DS:DX is the handler.
        mov     dx, DosBreakHandler
        mov     ax, SET_VECTOR << 8 | CTRL_BREAK_VECTOR
        int     0x21
        mov     al, CTRL_C_VECTOR
        int     0x21
        o32 ret

; platform::RestoreBreakHandlers (extern "C"). LDS loads
; DS:DX from a saved far pointer; the second pointer is read through CS (= DS
; in a .COM program) as DS is the first one's segment by then. A second call
; gives the same vectors back again.
RestoreBreakHandlers:
        cmp     byte [installed], 0
        je      .done
        push    ds
        lds     dx, [saved_ctrl_break]
        mov     ax, SET_VECTOR << 8 | CTRL_BREAK_VECTOR
        int     0x21
        lds     dx, [cs:saved_ctrl_c]
        mov     al, CTRL_C_VECTOR
        int     0x21
        pop     ds
.done:
        o32 ret

; DS is the interrupted code's, hence the CS override; IRET lets the
; interrupted code carry on.
DosBreakHandler:
        mov     byte [cs:dos_break_flag], 1
        iret

section .bss.break nobits alloc noexec write align=1   ; zeroed by the start-up
dos_break_flag:
        resb    1
installed:
        resb    1
saved_ctrl_break:                       ; offset, segment
        resw    2
saved_ctrl_c:
        resw    2

section .note.GNU-stack noalloc noexec nowrite progbits
