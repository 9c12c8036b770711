// Read first by every unit of the DOS build (the toolchain's -fi): the
// registers that every function may change. AX, BX, CX, DX and ES are free,
// so no function saves and restores the ones it uses, and the BIOS and DOS
// calls that load them cost nothing around them; SI, DI, BP, DS and SS are
// kept, as the assembler sources that the compiled code calls keep them.
// UARTSET -32 bytes, HEADSWP -20.
#pragma aux default __modify[__ax __bx __cx __dx __es]
