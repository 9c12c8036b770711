; Ctrl-Break and Ctrl-C: INT 1Bh and INT 23h taken over for the run, and
; their handler, which only raises the break flag (BreakPressed, in
; include/platform_inline.h, reads it). Here rather than in C++: each vector
; pair is two DOS calls between which only AL changes, and DOS keeps every
; register it does not return.

segment _TEXT public class=CODE align=1 use16
segment _BSS public class=BSS align=1 use16
group DGROUP _TEXT _BSS

global InstallBreakHandlers_, RestoreBreakHandlers_, _dos_break_flag

%define CTRL_BREAK_VECTOR 0x1B
%define CTRL_C_VECTOR 0x23
%define GET_VECTOR 0x35                 ; INT 21h AH=35h: vector AL into ES:BX
%define SET_VECTOR 0x25                 ; INT 21h AH=25h: vector AL to DS:DX

segment _TEXT

; platform::InstallBreakHandlers (extern "C"): changes AX, BX, DX and ES.
InstallBreakHandlers_:
        mov     ax, GET_VECTOR << 8 | CTRL_BREAK_VECTOR
        int     0x21
        mov     [saved_ctrl_break], bx
        mov     [saved_ctrl_break + 2], es
        mov     al, CTRL_C_VECTOR
        int     0x21
        mov     [saved_ctrl_c], bx
        mov     [saved_ctrl_c + 2], es
        mov     byte [installed], 1
        ; DS = CS in a .COM program, so DS:DX is the handler.
        mov     dx, DosBreakHandler
        mov     ax, SET_VECTOR << 8 | CTRL_BREAK_VECTOR
        int     0x21
        mov     al, CTRL_C_VECTOR
        int     0x21
        ret

; platform::RestoreBreakHandlers (extern "C"): changes AX and DX. LDS loads
; DS:DX from a saved far pointer; the second pointer is read through CS (= DS
; in a .COM program) as DS is the first one's segment by then. A second call
; gives the same vectors back again.
RestoreBreakHandlers_:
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
        ret

; DS is the interrupted code's, hence the CS override; IRET lets the
; interrupted code carry on.
DosBreakHandler:
        mov     byte [cs:_dos_break_flag], 1
        iret

segment _BSS                            ; zeroed by the start-up
_dos_break_flag:
        resb    1
installed:
        resb    1
saved_ctrl_break:                       ; offset, segment
        resw    2
saved_ctrl_c:
        resw    2
