# INT 13h hook of SHIFTRUN: counts the reads (AH=02h) of floppy drives
# (DL below 80h, so none of DOS's own hard-disk reads), keeps the buffer
# (ES:BX) of the first one and notes any read into another buffer, and
# counts the reads the BIOS refused (CF set) with the status (AH) of the
# last one. Other calls go straight on to the BIOS.

        .code16
        .section .text.shift_hook, "ax"
        .globl  ShiftRunHook
ShiftRunHook:
        cmpb    $0x02, %ah
        jne     3f
        testb   $0x80, %dl
        jnz     3f
        cmpw    $0, %cs:shift_reads
        jne     1f
        movw    %es, %cs:shift_buffer+2
        movw    %bx, %cs:shift_buffer
        jmp     2f
1:      cmpw    %cs:shift_buffer, %bx
        jne     4f
        pushw   %ax
        movw    %es, %ax
        cmpw    %cs:shift_buffer+2, %ax
        popw    %ax
        je      2f
4:      incw    %cs:shift_other_buffers
2:      incw    %cs:shift_reads
        pushfw                          # as INT would, so the BIOS's IRET returns here
        lcallw  *%cs:shift_next
        pushw   %bp                     # the BIOS's CF goes into the caller's
        movw    %sp, %bp                # saved flags, its IF stays as it was
        jc      5f
        andw    $0xFFFE, 6(%bp)
        popw    %bp
        iretw
5:      orw     $1, 6(%bp)
        incw    %cs:shift_failed
        movb    %ah, %cs:shift_status
        popw    %bp
        iretw
3:      ljmpw   *%cs:shift_next

        .section .bss.shift_hook, "aw", @nobits
        .globl  shift_next, shift_buffer, shift_reads, shift_other_buffers
        .globl  shift_failed, shift_status
shift_next:
        .skip   4
shift_buffer:
        .skip   4
shift_reads:
        .skip   2
shift_other_buffers:
        .skip   2
shift_failed:
        .skip   2
shift_status:
        .skip   1

        .section .note.GNU-stack, "", @progbits
