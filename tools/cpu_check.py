#!/usr/bin/env python3
"""Fails where code of a DOS program that runs before its processor check
holds an instruction that an 8086 lacks.

The programs are 80386 code, and their start-up tells an 8086 or 80286
that it cannot run them: everything up to that verdict must run there.
Disassembles the linked program (objdump, 16-bit mode with operand
suffixes) from its entry up to the start-up's label `processor_checked`,
or all of its code with --whole (a program in 8086 assembly throughout),
and takes each instruction against the 8086's: its mnemonic must be one of
the 8086's, and its operands must use neither a register that came later
(32-bit registers, FS, GS, the control and debug registers) nor a form
that the 80186 added (an immediate shift or rotate count, PUSH of an
immediate, IMUL with an immediate). Prints each one that fails, with its
address.
"""

import os
import re
import sys

import stack_depth

# The 8086's mnemonics as objdump spells them in AT&T syntax, without the
# operand-size suffix (b or w) that it adds with -M suffix.
MNEMONICS = set("""
    aaa aad aam aas adc add and call lcall cbtw cwtd clc cld cli cmc cmp cmps daa das dec
    div hlt idiv imul in inc int int3 into iret ja jae jb jbe jcxz je jg jge jl jle jmp ljmp
    jne jno jnp jns jo jp js lahf lds lea les lock lods loop loope loopne mov movs mul neg
    nop not or out pop popf push pushf rcl rcr ret lret rol ror sahf sal sar sbb scas shl shr
    stc std sti stos sub test fwait xchg xlat xor
    rep repz repnz cs ds es ss
    """.split())
SHIFTS = {"rcl", "rcr", "rol", "ror", "sal", "sar", "shl", "shr"}
# Registers that an 8086 does not have.
LATER_REGISTER = re.compile(r"%(e[a-z]{2}|[fg]s|[cdt]r\d)\b")


def base(mnemonic):
    """The mnemonic without its size suffix, or None when it is no 8086's."""
    if mnemonic in MNEMONICS:
        return mnemonic
    if mnemonic[-1:] in ("b", "w") and mnemonic[:-1] in MNEMONICS:
        return mnemonic[:-1]
    return None


def refusal(mnemonic, operands):
    """Why the instruction needs more than an 8086, or None."""
    name = base(mnemonic)
    if name is None:
        return "not an 8086 instruction"
    if LATER_REGISTER.search(operands):
        return "a register that an 8086 lacks"
    if name in SHIFTS and operands.startswith("$"):
        return "an immediate shift count (80186)"
    if name == "push" and operands.startswith("$"):
        return "PUSH of an immediate (80186)"
    if name == "imul" and "," in operands:
        return "IMUL with an immediate (80186)"
    return None


def check(instructions):
    """[(address, instruction text, why)] for every instruction an 8086 lacks."""
    found = []
    for address, (mnemonic, operands, _) in sorted(instructions.items()):
        why = refusal(mnemonic, operands)
        if why:
            found.append((address, f"{mnemonic} {operands}".strip(), why))
    return found


def checked_range(symbols, instructions, whole):
    """(start, end) of the code to check: the entry up to the processor
    check's verdict, or all of it."""
    start = stack_depth.ORIGIN
    if whole:
        return start, max(instructions) + 1
    if "processor_checked" not in symbols:
        raise SystemExit("no label processor_checked: the start-up checks no processor")
    return start, symbols["processor_checked"]


def main():
    parser = stack_depth.program_parser(__doc__)
    parser.add_argument("--whole", action="store_true",
                        help="check all of the code: the program has no processor check")
    args = parser.parse_args()
    instructions, _ = stack_depth.disassemble(args.elf, args.objdump)
    start, end = checked_range(stack_depth.read_symbols(args.elf, args.objdump), instructions,
                               args.whole)
    instructions = {a: i for a, i in instructions.items() if start <= a < end}
    name = os.path.basename(args.elf)
    found = check(instructions)
    for address, text, why in found:
        print(f"{name}: {address:04X}h: {text}: {why}", file=sys.stderr)
    if found:
        return 1
    print(f"{name}: {len(instructions)} instructions from {start:04X}h to {end:04X}h, "
          "all the 8086's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
