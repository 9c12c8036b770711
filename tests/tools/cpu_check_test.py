"""tools/cpu_check.py, which holds the code that runs before a DOS program's
processor check to the 8086's instructions: on instructions as objdump
prints them, and on the built programs, as they are and with an instruction
planted before the check and after it."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import cpu_check
import stack_depth

ALLOWED = [
    ("movw", "%es:(%bx),%ax"), ("shlw", "%cl,%sp"), ("shrw", "%ax"), ("pushw", "%si"),
    ("pushfw", ""), ("ldsw", "0x258,%dx"), ("imulb", "%cl"), ("cbtw", ""), ("cwtd", ""),
    ("movsw", "%es:(%si),%es:(%di)"), ("lretw", "$0x2"), ("iretw", ""), ("xlat", "%ds:(%bx)"),
    ("aam", "$0xa"), ("jcxz", "0x131"), ("int", "$0x21"), ("lcallw", "*0x500"),
]
SHIFTS_AND_ROTATES = ["rclb", "rcrw", "rolb", "rorw", "salw", "sarb", "shlw", "shrb"]
REFUSED = [
    # (mnemonic, operands, words of the reason): each form that the 80186
    # and later added, as objdump prints it.
    *[(shift, "$0x4,%ax", "immediate shift count") for shift in SHIFTS_AND_ROTATES],
    *[(shift, "$0x1,0x10(%bx)", "immediate shift count") for shift in SHIFTS_AND_ROTATES],
    ("pushw", "$0x40", "PUSH of an immediate"),
    ("pushw", "$0x1234", "PUSH of an immediate"),
    ("imulw", "$0x3,%bx,%ax", "IMUL with an immediate"),
    ("imulw", "$0x300,%si,%cx", "IMUL with an immediate"),
    ("pushaw", "", "not an 8086 instruction"),
    ("popaw", "", "not an 8086 instruction"),
    ("enterw", "$0x4,$0x0", "not an 8086 instruction"),
    ("leavew", "", "not an 8086 instruction"),
    ("boundw", "%ax,(%bx)", "not an 8086 instruction"),
    ("insb", "(%dx),%es:(%di)", "not an 8086 instruction"),
    ("insw", "(%dx),%es:(%di)", "not an 8086 instruction"),
    ("outsb", "%ds:(%si),(%dx)", "not an 8086 instruction"),
    ("outsw", "%ds:(%si),(%dx)", "not an 8086 instruction"),
    ("movzbw", "%bl,%ax", "not an 8086 instruction"),
    ("movl", "$0x1,%eax", "not an 8086 instruction"),
    ("movw", "%ax,%fs", "a register that an 8086 lacks"),
    ("addw", "%eax,%ebx", "a register that an 8086 lacks"),
    ("(bad)", "", "not an 8086 instruction"),
]


class Instructions(unittest.TestCase):
    def test_8086_instructions_pass(self):
        for mnemonic, operands in ALLOWED:
            with self.subTest(f"{mnemonic} {operands}"):
                self.assertIsNone(cpu_check.refusal(mnemonic, operands))

    def test_later_instructions_are_refused(self):
        for mnemonic, operands, words in REFUSED:
            with self.subTest(f"{mnemonic} {operands}"):
                self.assertIn(words, cpu_check.refusal(mnemonic, operands) or "")


def run_check(elf):
    return subprocess.run([sys.executable, cpu_check.__file__, elf],
                          capture_output=True, text=True)


def plant(elf, address, code, scratch):
    """A copy of `elf` with `code` over the bytes at `address`."""
    planted = os.path.join(scratch, os.path.basename(elf))
    shutil.copy(elf, planted)
    headers = subprocess.run(["objdump", "-h", elf], check=True, capture_output=True,
                             text=True).stdout
    # " 0 .text  0000065f  00000100  00000100  00000100  2**0"
    vma, offset = (int(x, 16) for x in re.search(
        r"^\s*\d+ \.text\s+\S+\s+(\S+)\s+\S+\s+(\S+)", headers, re.M).groups())
    with open(planted, "r+b") as f:
        f.seek(offset + address - vma)
        f.write(code)
    return planted


class Programs(unittest.TestCase):
    def test_each_program_passes(self):
        for elf in PROGRAMS:
            with self.subTest(os.path.basename(elf)):
                result = run_check(elf)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stdout, r"\d+ instructions from 0100h to [0-9A-F]{4}h, "
                                 "all the 8086's")

    def test_planted_80186_instruction_before_the_check_fails(self):
        # PUSH 40h (6Ah 40h) over the start-up's first instruction; then
        # SHL AX,4 (C1h E0h 04h).
        for code, text in [(b"\x6a\x40", "pushw $0x40: PUSH of an immediate (80186)"),
                           (b"\xc1\xe0\x04", "shlw $0x4,%ax: an immediate shift count")]:
            for elf in PROGRAMS:
                with self.subTest(f"{os.path.basename(elf)} {text}"), \
                        tempfile.TemporaryDirectory() as scratch:
                    result = run_check(plant(elf, 0x100, code, scratch))
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(f"0100h: {text}", result.stderr)

    def test_80386_code_after_the_check_passes(self):
        # The compiled code is the 80386's from ProgramMain on, and more of
        # it there changes nothing: MOV EAX,1 over its first bytes.
        for elf in PROGRAMS:
            with self.subTest(os.path.basename(elf)), tempfile.TemporaryDirectory() as scratch:
                at = stack_depth.read_symbols(elf)["ProgramMain"]
                result = run_check(plant(elf, at, b"\x66\xb8\x01\x00\x00\x00", scratch))
                self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", default=[], metavar="ELF")
    args, rest = parser.parse_known_args()
    PROGRAMS = args.program
    unittest.main(argv=[sys.argv[0]] + rest)
