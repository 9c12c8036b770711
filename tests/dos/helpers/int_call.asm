; The glove box of the DOS test helpers (int_call.h): loads every register
; from a Regs block, calls the service and stores every register and the
; flags back. No service is trusted to keep anything: not the caller's
; registers, nor SS:SP (DOS 2's EXEC loses them), nor DF. The compiled
; code's world comes back as the start-up made it: CS=DS=ES=SS, DF clear,
; the upper half of ESP clear. Its cells are CS-relative, where a lost SS:SP
; cannot hide them; it is not reentrant, and nothing that it calls calls
; it. Beside it, the few instructions the helpers' C++ calls by name.
;
; Called from the compiled code as its functions are (-m16 -mregparm=3): a
; 32-bit return address, so O32 RET; arguments in EAX, EDX, ECX, the result
; in EAX.

        bits    16
        cpu     386

REGS_WORDS      equ     9               ; ax bx cx dx si di ds es flags
REGS_SI         equ     8
REGS_DI         equ     10
REGS_DS         equ     12
REGS_ES         equ     14

extern stack_top                        ; com.ld: the top of the stack, the image's end

global IntCall, DataSegment, ProgramParagraphs
global InterruptsOff, InterruptsOn, OutByte

section .text.int_call progbits alloc exec nowrite align=1

; void IntCall(uint8_t vector, Regs& regs): AL, EDX. Keeps every register,
; their upper halves, FS and GS too: more than the calling convention asks.
IntCall:
        pushad
        push    fs
        push    gs
        mov     [cs:int_call_regs], dx
        mov     [cs:int_call_sp], sp

        ; The vector's handler, called as INT would: flags pushed, IF clear,
        ; a far call. The number is a parameter, and this way the code is
        ; never patched.
        movzx   bx, al
        shl     bx, 2
        xor     ax, ax
        mov     fs, ax
        mov     eax, [fs:bx]
        mov     [cs:int_call_handler], eax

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
        movzx   esp, sp                 ; a service may have left the upper half set
        mov     si, sp                  ; the nine words, in Regs order
        mov     di, [int_call_regs]
        mov     cx, REGS_WORDS
        rep     movsw
        add     sp, 2 * REGS_WORDS
        pop     gs
        pop     fs
        popad
        o32 ret

; uint16_t DataSegment(): AX.
DataSegment:
        mov     ax, ds
        o32 ret

; uint16_t ProgramParagraphs(): AX, the paragraphs from the PSP (offset 0)
; up to the stack's top, rounded up.
ProgramParagraphs:
        mov     ax, stack_top + 15
        shr     ax, 4
        o32 ret

InterruptsOff:
        cli
        o32 ret

InterruptsOn:
        sti
        o32 ret

; void OutByte(uint8_t value, uint16_t port): AL, DX.
OutByte:
        out     dx, al
        o32 ret

section .bss.int_call nobits alloc noexec write align=1

int_call_handler:                       ; offset, segment
        resw    2
int_call_regs:
        resw    1
int_call_sp:
        resw    1
int_call_ax:
        resw    1

section .note.GNU-stack noalloc noexec nowrite progbits
