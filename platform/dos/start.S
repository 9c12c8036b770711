# Start-up of a .COM program: CPU check, stack, .bss, heap, then ProgramMain.
# DOS enters at 100h with CS=DS=ES=SS on the program segment prefix.

        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        # The compiled code uses 32-bit registers from its first instruction,
        # so the check is in 8086 instructions. FLAGS bits 12-15 are stuck at
        # 1 on an 8086/80186 and stuck at 0 on an 80286 in real mode.
        pushfw
        popw    %ax
        movw    %ax, %bx                # FLAGS as DOS handed them over
        movw    %ax, %cx
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lno386
        orw     $0x7000, %cx
        pushw   %cx
        popfw
        pushfw
        popw    %ax
        testw   $0x7000, %ax
        jz      .Lno386
        pushw   %bx
        popfw

        cld
        movl    $__stack_top, %esp      # also clears the upper half of ESP

        # Zero .bss: DOS leaves whatever was in memory there.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        # The heap runs from the top of the stack to the end of the memory DOS
        # granted (PSP:0002 holds its top segment), at most to the end of the
        # segment; nothing when the grant ends below the stack top.
        movw    0x0002, %ax
        movw    %cs, %dx
        subw    %dx, %ax
        jb      .Lfull
        cmpw    $0x1000, %ax
        jae     .Lfull
        movzwl  %ax, %eax
        shll    $4, %eax
        jmp     .Lhave_top
.Lfull:
        movl    $0x10000, %eax
.Lhave_top:
        cmpl    $__heap_start, %eax
        jae     .Lheap_ok
        movl    $__heap_start, %eax
.Lheap_ok:
        movl    %eax, dos_heap_end
        movl    $__heap_start, dos_heap_next

        calll   _Z11ProgramMainv        # ProgramMain()
        movw    $0x4CFF, %ax            # ProgramMain never returns
        int     $0x21

.Lno386:
        pushw   %bx                     # leave FLAGS as they were
        popfw
        movw    $no386_text, %dx
        movb    $0x09, %ah              # INT 21h AH=09h: display string
        int     $0x21
        movw    $0x4C01, %ax            # INT 21h AH=4Ch: exit code 1
        int     $0x21

no386_text:
        .ascii  "This program needs an 80386 or later.\r\n$"

        .section .note.GNU-stack, "", @progbits
