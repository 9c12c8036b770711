; platform::RaiseFatalError: the program's FatalError with the place of the
; call, the offset of its return address in the program's code. The code
; starts at the image's origin, 100h in the program's segment.

%include "platform/psp.inc"

segment _TEXT public class=CODE align=1 use16

extern FatalError_
global RaiseFatalError_

RaiseFatalError_:
        pop     ax                      ; the return address: no return comes
        sub     ax, PSP_COM_ORIGIN
        jmp     FatalError_             ; FatalError(place): AX
