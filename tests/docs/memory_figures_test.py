"""The memory each program needs, as the README and the manuals state it, is
what its link map says: the figure follows the program when it grows or
shrinks."""

import argparse
import math
import os

from dospc.paths import ROOT
from support.link_map import MemoryParagraphs
from support.report import ReportCases


def KiB(paragraphs):
    """Rounded up to a tenth: a user who gives that much has enough."""
    return f"{math.ceil(paragraphs * 16 * 10 / 1024) / 10:.1f}"


def Check(path, texts):
    with open(os.path.join(ROOT, path), newline="") as f:
        words = " ".join(f.read().split())
    return [f"{path} should say {text!r}" for text in texts if text not in words]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--uartset-map", required=True)
    parser.add_argument("--headswp-map", required=True)
    args = parser.parse_args()
    uartset = MemoryParagraphs(args.uartset_map)
    headswp = MemoryParagraphs(args.headswp_map)
    readme = [f"UARTSET needs {uartset:X}h paragraphs of memory (about {KiB(uartset)} KiB), "
              f"HEADSWP {headswp:X}h (about {KiB(headswp)} KiB)"]
    return ReportCases([
        ("README", Check("README.md", readme)),
        ("UARTSET.TXT", Check("dist/UARTSET.TXT", [f"(about {KiB(uartset)} KiB)"])),
        ("HEADSWP.TXT", Check("dist/HEADSWP.TXT", [f"(about {KiB(headswp)} KiB)"])),
    ])


if __name__ == "__main__":
    raise SystemExit(main())
