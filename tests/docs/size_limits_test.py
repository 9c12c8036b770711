"""The size limits that the README gives the programs are the build's own
(MAX_SIZE of each add_com_program), so that a limit moved in the build is
moved in the README too."""

import os
import re
import sys

from dospc.paths import ROOT
from support.report import report_cases

# Where each program's add_com_program stands.
PROGRAMS = {"UARTSET": "portaddr/CMakeLists.txt", "HEADSWP": "headclean/CMakeLists.txt"}


def build_limit(name, path):
    with open(os.path.join(ROOT, path)) as f:
        m = re.search(rf"add_com_program\({name}\b[^)]*\bMAX_SIZE (\d+)", f.read())
    return int(m.group(1)) if m else None


def readme_limits():
    """{program: bytes} from the README's sentence on the checks after the link:
    "its size against its limit (UARTSET 2,208 bytes, HEADSWP 1,440 bytes"."""
    with open(os.path.join(ROOT, "README.md")) as f:
        text = " ".join(f.read().split())
    m = re.search(r"its size against its limit \(([^)]*)\)", text)
    if not m:
        return {}
    return {name: int(number.replace(",", ""))
            for name, number in re.findall(r"\b([A-Z]+) ([\d,]+) bytes", m.group(1))}


def main():
    stated = readme_limits()
    results = []
    for name, path in PROGRAMS.items():
        limit = build_limit(name, path)
        errors = [] if limit else [f"{path}: no MAX_SIZE for {name}"]
        if limit and stated.get(name) != limit:
            errors.append(f"the README gives {name} {stated.get(name)} bytes, the build "
                          f"{limit} ({path})")
        results.append((f"SizeLimits.{name}", errors))
    return report_cases(results)


if __name__ == "__main__":
    sys.exit(main())
