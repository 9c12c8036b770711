; Start-up of a .COM program: processor check, memory check, stack, .bss,
; then ProgramMain. DOS enters at 100h with CS=DS=ES=SS on the program
; segment prefix.
;
; The compiled code is 80386 code (g++ -m16: 32-bit registers and operand-
; size prefixes from its first instruction), so everything up to
; processor_checked is in 8086 instructions: on an 8086 or 80286 it says so
; and ends. tools/cpu_check.py holds that range to the 8086's instructions
; after every link. The section comes first in every image (com.ld).

%include "platform/psp.inc"

        bits    16
        cpu     8086

extern ProgramMain
extern kNoRoomReport, kNoRoomExitCode
; com.ld's: what the image, its stack and its heap room span.
extern bss_start, bss_size, stack_top, memory_paragraphs
; For the link map, where the build and the tests read them.
global start, processor_checked, start_up_end

section .text.start progbits alloc exec nowrite align=1
start:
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

        ; The processor: FLAGS bits 12-14 (IOPL, NT) set and read back. An
        ; 8086 or 80186 shows bits 12-15 stuck at 1, an 80286 in real mode
        ; all four stuck at 0, an 80386 bit 15 clear and some of bits 12-14
        ; set.
        pushf
        pop     bx                      ; FLAGS as DOS handed them over
        mov     cx, bx
        or      ch, 0x70
        push    cx
        popf
        pushf
        pop     cx
        push    bx                      ; FLAGS as they were
        popf
        and     ch, 0xF0                ; SF: bit 15 set; ZF: bits 12-15 clear
        mov     dx, no_386_text         ; MOV leaves the flags as they are
        mov     bx, 0x4C01              ; INT 21h AH=4Ch: exit code 1
        jle     .fail

        ; DOS starts a .COM in any block that holds its image, so .bss, the
        ; stack and the heap room may lie beyond the memory granted: checked
        ; before any of them is written.
        cmp     ax, memory_paragraphs
        jae     processor_checked

        ; Too little memory: the program's report (up to its '$') and exit
        ; code. In the smallest block DOS's stack lies over the image's end,
        ; so the stack goes into the PSP's command tail first, which nothing
        ; reads any more: DOS's calls take their frames there.
        mov     sp, PSP_COM_ORIGIN
        mov     dx, kNoRoomReport
        mov     bl, [kNoRoomExitCode]   ; BH holds AH=4Ch already
.fail:
        mov     ah, 0x09                ; INT 21h AH=09h: display string
        int     0x21
        xchg    bx, ax                  ; AL is not kept across AH=09h
        int     0x21

        cpu     386
processor_checked:                      ; from here on, an 80386 or later
        mov     esp, stack_top          ; also clears the upper half of ESP
        ; Zero .bss: DOS leaves whatever was in memory there. ES = DS; DF
        ; is clear, as DOS hands it over.
        mov     di, bss_start
        mov     cx, bss_size
        xor     al, al
        rep     stosb
        ; ProgramMain never returns, so it needs no return address.
        jmp     ProgramMain
start_up_end:                           ; what follows is the program's code

; Data, not code: among the code it would read as instructions.
section .rodata.start progbits alloc noexec nowrite align=1
no_386_text:
        db      "Needs an 80386 or later.", 13, 10, "$"

section .note.GNU-stack noalloc noexec nowrite progbits
