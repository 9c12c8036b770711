; Built only by the DosBuild tests, each build of it with one of the
; defines below, and each must fail: a whole program (no start-up but its
; own, so all of it runs before anything could check the processor) with
; one instruction form that the 80186 or a later processor added, as an
; edit that raised the CPU line would let in. The build's processor check
; (tools/cpu_check.py) must find it. It would print nothing and end with 0.

        bits    16
        cpu     286                     ; the fault: more than the 8086

global start

; The image's first byte, where DOS enters it (com.ld puts this section first).
section .text.start progbits alloc exec nowrite align=1
start:
%ifdef SHIFTIMM
        shl     ax, 2
%elifdef PUSHIMM
        push    0x40
        pop     ax
%elifdef IMULIMM
        imul    ax, ax, 3
%elifdef ENTERLV
        enter   4, 0
        leave
%elifdef PUSHAPOP
        pusha
        popa
%elifdef BOUND
        bound   ax, [bounds]
%elifdef INSOUTS
        mov     dx, 0x80
        mov     di, bounds
        insb
        mov     si, bounds
        outsb
%else
%error "no form chosen"
%endif
        mov     ax, 0x4C00
        int     0x21

; Data, not code: among the code it would read as instructions.
section .data.later_form progbits alloc noexec write align=2
bounds: dw      0, 0xFFFF

section .note.GNU-stack noalloc noexec nowrite progbits
