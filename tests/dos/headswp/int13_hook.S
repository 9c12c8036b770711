# Resident part of INT13REC: logs every INT 13h call (AX, CX, DX, ES, BX)
# and passes it on to the BIOS. AX=FE52h instead answers AX=5243h with ES:BX
# on the log (a word count, then the entries), so a later run can dump it.
# Calls made while DOS is busy (its InDOS flag set) are DOS's own, on a DOS
# that reads its drives through INT 13h (FreeDOS): they are not logged.

        .code16
        .set    QUERY, 0xFE52
        .set    ANSWER, 0x5243
        .set    ENTRY_SIZE, 10
        .set    MAX_ENTRIES, 1024

        .section .text.int13_hook, "ax"
        .globl  Int13Hook
Int13Hook:
        cmpw    $QUERY, %ax
        jne     1f
        movw    $ANSWER, %ax
        pushw   %cs
        popw    %es
        movw    $int13_log, %bx
        iretw
1:      pushw   %si
        pushw   %di
        pushw   %ds
        ldsw    %cs:int13_indos, %si
        cmpb    $0, (%si)
        popw    %ds
        jne     2f
        movw    %cs:int13_log, %si
        cmpw    $MAX_ENTRIES, %si
        jae     2f
        incw    %cs:int13_log
        movw    %si, %di                # entry offset: count * 10
        shlw    $1, %si
        shlw    $3, %di
        addw    %di, %si
        movw    %ax, %cs:int13_log+2(%si)
        movw    %cx, %cs:int13_log+4(%si)
        movw    %dx, %cs:int13_log+6(%si)
        movw    %es, %cs:int13_log+8(%si)
        movw    %bx, %cs:int13_log+10(%si)
2:      popw    %di
        popw    %si
        ljmpw   *%cs:int13_next

        .section .bss.int13_hook, "aw", @nobits
        .globl  int13_next, int13_indos, int13_log
int13_next:
        .skip   4
int13_indos:                            # far pointer to DOS's InDOS flag
        .skip   4
int13_log:
        .skip   2 + ENTRY_SIZE * MAX_ENTRIES

        .section .note.GNU-stack, "", @progbits
