; platform::RaiseFatalError: the program's FatalError with the place of the
; call, the offset of its return address in the program's code. The code
; starts at the image's origin, 100h in the program's segment. Called as the
; compiled code calls (-m16 -mregparm=3): a 32-bit return address, and
; FatalError's one argument in EAX.

%include "platform/psp.inc"

        bits    16
        cpu     386

extern FatalError
global RaiseFatalError

section .text.fatal_error progbits alloc exec nowrite align=1
RaiseFatalError:
        pop     eax                     ; the return address: no return comes
        sub     ax, PSP_COM_ORIGIN
        jmp     FatalError              ; FatalError(place): AX

section .note.GNU-stack noalloc noexec nowrite progbits
