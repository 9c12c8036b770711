"""tools/cpu_check.py, which holds the DOS programs to the 8086's
instructions: on instructions as objdump prints them, and on the built
programs, as they are and with an 80186 instruction planted in their code."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import cpu_check
import wlink_map

ALLOWED = [
    ("movw", "%es:(%bx),%ax"), ("shlw", "%cl,%sp"), ("shrw", "%ax"), ("pushw", "%si"),
    ("pushfw", ""), ("ldsw", "0x258,%dx"), ("imulb", "%cl"), ("cbtw", ""), ("cwtd", ""),
    ("movsw", "%es:(%si),%es:(%di)"), ("lretw", "$0x2"), ("iretw", ""), ("xlat", "%ds:(%bx)"),
    ("aam", "$0xa"), ("jcxz", "0x131"), ("int", "$0x21"), ("lcallw", "*0x500"),
]
REFUSED = [
    # (mnemonic, operands, words of the reason)
    ("pushw", "$0x40", "PUSH of an immediate"),
    ("shlw", "$0x4,%ax", "immediate shift count"),
    ("shlw", "$0x1,%ax", "immediate shift count"),
    ("imulw", "$0x3,%bx,%ax", "IMUL with an immediate"),
    ("pushaw", "", "not an 8086 instruction"),
    ("enterw", "$0x4,$0x0", "not an 8086 instruction"),
    ("leavew", "", "not an 8086 instruction"),
    ("movzbw", "%bl,%ax", "not an 8086 instruction"),
    ("insb", "(%dx),%es:(%di)", "not an 8086 instruction"),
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


def run_check(com, map_file):
    return subprocess.run([sys.executable, cpu_check.__file__, com, "--map", map_file],
                          capture_output=True, text=True)


class Programs(unittest.TestCase):
    def test_each_program_passes(self):
        for com, map_file in PROGRAMS:
            with self.subTest(os.path.basename(com)):
                result = run_check(com, map_file)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("all the 8086's", result.stdout)

    def test_planted_80186_instruction_fails(self):
        # PUSH 40h (6Ah 40h) over the first bytes of ProgramMain.
        for com, map_file in PROGRAMS:
            with self.subTest(os.path.basename(com)), tempfile.TemporaryDirectory() as scratch:
                planted = os.path.join(scratch, os.path.basename(com))
                shutil.copy(com, planted)
                at = wlink_map.read(map_file).symbol("ProgramMain_")
                with open(planted, "r+b") as f:
                    f.seek(at - 0x100)
                    f.write(b"\x6a\x40")
                result = run_check(planted, map_file)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{at:04X}h: pushw $0x40: PUSH of an immediate (80186)",
                              result.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", nargs=2, action="append", default=[],
                        metavar=("COM", "MAP"))
    args, rest = parser.parse_known_args()
    PROGRAMS = args.program
    unittest.main(argv=[sys.argv[0]] + rest)
