"""platform/psp.h (the C++'s) and platform/psp.inc (the assembler's) name the
same fields of the program segment prefix with the same values."""

import os
import re
import sys

from dospc.paths import ROOT
from support.report import report_cases


def fields(name, pattern):
    with open(os.path.join(ROOT, "platform", name)) as f:
        return {m.group(1): int(m.group(2), 0) for m in re.finditer(pattern, f.read(), re.M)}


def main():
    cpp = fields("psp.h", r"^#define (PSP_\w+) (0x[0-9A-Fa-f]+)\b")
    asm = fields("psp.inc", r"^%define (PSP_\w+) (0x[0-9A-Fa-f]+)\b")
    errors = [] if cpp else ["platform/psp.h defines no field"]
    errors += [f"{name}: {cpp.get(name)} in psp.h, {asm.get(name)} in psp.inc"
               for name in sorted(set(cpp) | set(asm)) if cpp.get(name) != asm.get(name)]
    return report_cases([("Psp.SameFieldsInBoth", errors)])


if __name__ == "__main__":
    sys.exit(main())
