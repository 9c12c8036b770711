; Start-up of a .COM program: memory check, stack, _BSS, then ProgramMain.
; DOS enters at 100h with CS=DS=ES=SS on the program segment prefix. 8086
; instructions throughout.
;
; This module comes first in every link and names the segments in the order
; that the image has them: code, the compiler's constant and initialised
; data, then what the file does not hold (zeroed data, stack). All are one
; group, DGROUP, which starts at the PSP: every offset is the program's own.

%include "platform/psp.inc"

; Bytes of stack placed right after _BSS (add_com_program's STACK_SIZE,
; which the build checks against the program's deepest path), and the heap
; room that the memory granted must hold besides (its HEAP_RESERVE).
%ifndef STACK_SIZE
%define STACK_SIZE 0x1000
%endif
%ifndef HEAP_RESERVE
%define HEAP_RESERVE 0
%endif
%if STACK_SIZE % 2
%error "the stack's size (STACK_SIZE) must be even"
%endif

segment _TEXT public class=CODE align=1 use16
segment CONST public class=DATA align=1 use16
segment CONST2 public class=DATA align=1 use16
segment _DATA public class=DATA align=1 use16
segment _BSS public class=BSS align=1 use16
; Not STACK, which the linker would take for an .EXE's stack.
segment STACK_ROOM public class=BSS align=2 use16
group DGROUP _TEXT CONST CONST2 _DATA _BSS STACK_ROOM

extern ProgramMain_
extern _kNoRoomReport, _kNoRoomExitCode
; For the link map, where the build and the tests read them.
global start_up_end, bss_start, stack_bottom, stack_top, _heap_start, memory_end

segment _TEXT
        resb    PSP_COM_ORIGIN          ; the PSP: not in the file
..start:
        ; The memory granted ends at the segment in PSP:02h. In a block of
        ; less than 64 KiB DOSBox still starts a .COM with SP at FFFEh,
        ; beyond the block (FreeDOS keeps it inside), so SP goes to the
        ; block's end before anything is pushed, and interrupts are off
        ; until then, since an interrupt's frame would land there too.
        cli
        mov     ax, [PSP_MEMORY_TOP]
        mov     bx, cs
        sub     ax, bx                  ; paragraphs granted; 1000h and more pass
        mov     cl, 4
        cmp     ah, 0x10
        jae     .whole_segment
        mov     sp, ax
        shl     sp, cl                  ; the block's end, as an offset
.whole_segment:
        sti

        ; DOS starts a .COM in any block that holds its image, so _BSS, the
        ; stack and the heap room may lie beyond the memory granted: checked
        ; before any of them is written.
        mov     dx, memory_end + 15
        shr     dx, cl                  ; the paragraphs the program needs
        cmp     ax, dx
        jb      .no_room

        mov     sp, stack_top
        ; Zero _BSS: DOS leaves whatever was in memory there.
        mov     di, bss_start
        mov     cx, stack_bottom
        sub     cx, di
        xor     al, al
        rep     stosb                   ; ES = DS; DF is clear, as DOS hands it over
        ; ProgramMain never returns, so it needs no return address.
        jmp     ProgramMain_

.no_room:
        ; Too little memory: the program's report (up to its '$') and exit
        ; code. In the smallest block DOS's stack lies over the image's end,
        ; so the stack goes into the PSP's command tail first, which nothing
        ; reads any more: DOS's calls take their frames there.
        mov     sp, PSP_COM_ORIGIN
        mov     dx, _kNoRoomReport
        mov     ah, 0x09                ; INT 21h AH=09h: display string
        int     0x21
        mov     al, [_kNoRoomExitCode]
        mov     ah, 0x4C                ; INT 21h AH=4Ch: terminate with AL
        int     0x21
start_up_end:                           ; what follows is the program's code

segment _BSS
bss_start:

segment STACK_ROOM
stack_bottom:                           ; _BSS ends here, but for alignment
        resb    STACK_SIZE
stack_top:
_heap_start:                            ; heap_start of platform/dos/heap.cpp
        ; As much of the heap as the program needs at the least: the
        ; start-up ends the program at once where the memory granted does
        ; not reach its end. The heap hands it out as the rest of itself.
        resb    HEAP_RESERVE
memory_end:
