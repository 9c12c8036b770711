; The glove box of the DOS test helpers (int_call.h): loads every register
; from a Regs block, calls the service and stores every register and the
; flags back. No service is trusted to keep anything: not the caller's
; registers, nor SS:SP (DOS 2's EXEC loses them), nor DF. The compiled
; code's world comes back as the start-up made it: CS=DS=ES=SS, DF clear.
; Its cells are CS-relative, where a lost SS:SP cannot hide them; it is not
; reentrant, and nothing that it calls calls it. Beside it, the few
; instructions the helpers' C++ has no words for. 8086 instructions only.

        cpu     8086

REGS_WORDS      equ     9               ; ax bx cx dx si di ds es flags
REGS_SI         equ     8
REGS_DI         equ     10
REGS_DS         equ     12
REGS_ES         equ     14

segment _TEXT public class=CODE align=1 use16
segment _BSS public class=BSS align=1 use16
group DGROUP _TEXT _BSS

extern stack_top                        ; start.asm: the top of the stack, the image's end

global IntCall_, DataSegment_, ProgramParagraphs_
global InterruptsOff_, InterruptsOn_, OutByte_

segment _TEXT

; void IntCall(uint8_t vector, Regs& regs): AL, DX. Keeps every register
; but AX and ES, more than the calling convention asks.
IntCall_:
        push    bx
        push    cx
        push    dx
        push    si
        push    di
        push    bp
        mov     [cs:int_call_regs], dx
        mov     [cs:int_call_sp], sp

        ; The vector's handler, called as INT would: flags pushed, IF clear,
        ; a far call. The number is a parameter, and this way the code is
        ; never patched.
        mov     bl, al
        xor     bh, bh
        shl     bx, 1
        shl     bx, 1
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:bx]
        mov     [cs:int_call_handler], ax
        mov     ax, [es:bx+2]
        mov     [cs:int_call_handler+2], ax

        mov     si, dx
        mov     ax, [si]
        mov     bx, [si+2]
        mov     cx, [si+4]
        mov     dx, [si+6]
        mov     di, [si+REGS_DI]
        mov     es, [si+REGS_ES]
        push    word [si+REGS_DS]
        mov     si, [si+REGS_SI]
        pop     ds
        clc                             ; a service that leaves CF alone succeeded
        pushf
        cli
        call    far [cs:int_call_handler]

        ; SS:SP first, keeping every register and flag the service gave.
        ; MOV SS holds interrupts off for the next instruction, the one
        ; that sets SP.
        mov     [cs:int_call_ax], ax
        mov     ax, cs
        mov     ss, ax
        mov     sp, [cs:int_call_sp]
        mov     ax, [cs:int_call_ax]
        pushf
        push    es
        push    ds
        push    di
        push    si
        push    dx
        push    cx
        push    bx
        push    ax
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        cld
        mov     si, sp                  ; the nine words, in Regs order
        mov     di, [int_call_regs]
        mov     cx, REGS_WORDS
        rep     movsw
        add     sp, 2 * REGS_WORDS
        pop     bp
        pop     di
        pop     si
        pop     dx
        pop     cx
        pop     bx
        ret

; uint16_t DataSegment(): AX.
DataSegment_:
        mov     ax, ds
        ret

; uint16_t ProgramParagraphs(): AX, the paragraphs from the PSP (offset 0)
; up to the stack's top, rounded up.
ProgramParagraphs_:
        push    cx
        mov     ax, stack_top + 15
        mov     cl, 4
        shr     ax, cl
        pop     cx
        ret

InterruptsOff_:
        cli
        ret

InterruptsOn_:
        sti
        ret

; void OutByte(uint8_t value, uint16_t port): AL, DX.
OutByte_:
        out     dx, al
        ret

segment _BSS

int_call_handler:                       ; offset, segment
        resw    2
int_call_regs:
        resw    1
int_call_sp:
        resw    1
int_call_ax:
        resw    1
