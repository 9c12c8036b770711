// Read first by every unit of the DOS build (the toolchain's -fi): the
// registers that every function may change. AX, BX, CX, DX and ES are free,
// so no function saves and restores the ones it uses, and the BIOS and DOS
// calls that load them cost nothing around them; SI, DI, BP, DS and SS are
// kept, as the assembler sources that the compiled code calls keep them.
// UARTSET -54 bytes, HEADSWP -31, and less stack (without it UARTSET's
// deepest path needs more than its STACK_SIZE). SI and DI free as well made
// UARTSET 45 bytes larger and HEADSWP 10 smaller.
#pragma aux default __modify[__ax __bx __cx __dx __es]
