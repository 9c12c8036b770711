"""The memory each program needs, as the README and the manuals state it, is
what its link map says: to start (the start-up's check), for the example
command line, and for the longest command line, 127 characters that make as
many argument items (the figures the memory sweep runs the programs in). The
figures follow the programs when they grow or shrink."""

import argparse
import math
import os

from dospc.paths import ROOT
from support.link_map import LONGEST_TAIL, memory_paragraphs, reserved_heap_bytes, run_paragraphs
from support.report import report_cases

EXAMPLE = "COM3 3E8"  # UARTSET's example: one argument item a word


def kib(paragraphs):
    """Rounded up to a tenth: a user who gives that much has enough."""
    return f"{math.ceil(paragraphs * 16 * 10 / 1024) / 10:.1f}"


def check(path, texts):
    """The texts the file must hold, line ends and indents read as blanks."""
    with open(os.path.join(ROOT, path), newline="") as f:
        words = " ".join(f.read().split())
    return [f"{path} should say {text!r}" for text in texts if text not in words]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--uartset-map", required=True)
    parser.add_argument("--headswp-map", required=True)
    args = parser.parse_args()
    start = memory_paragraphs(args.uartset_map)
    item = reserved_heap_bytes(args.uartset_map)
    example = run_paragraphs(args.uartset_map, len(EXAMPLE.split()))
    longest = run_paragraphs(args.uartset_map, LONGEST_TAIL)
    headswp = memory_paragraphs(args.headswp_map)
    # The texts say HEADSWP needs no more for any command line: it keeps no heap.
    any_line = ([] if run_paragraphs(args.headswp_map, LONGEST_TAIL) == headswp else
                [f"HEADSWP's link map reserves heap now: the texts' \"with any command line\" "
                 f"is wrong ({run_paragraphs(args.headswp_map, LONGEST_TAIL):X}h for its "
                 f"longest line)"])
    tail = f"{LONGEST_TAIL} characters that make {LONGEST_TAIL} parameters"
    return report_cases([
        ("README", any_line + check("README.md", [
            f"To start, UARTSET needs {start:X}h paragraphs of memory (about {kib(start)} KiB), "
            f"HEADSWP {headswp:X}h (about {kib(headswp)} KiB)",
            f"HEADSWP then runs in {headswp:X}h with any command line.",
            f"UARTSET keeps each of its parameters in {item} bytes of memory",
            f"`UARTSET {EXAMPLE}` needs {example:X}h paragraphs", tail,
            f"needs {longest:X}h (about {kib(longest)} KiB), which is enough for any command line",
        ])),
        ("UARTSET.TXT", check("dist/UARTSET.TXT", [
            f"{start:X}h (about {kib(start)} KiB) to start, and {item} bytes more for every "
            f"parameter after the first, so UARTSET {EXAMPLE} needs {example:X}h paragraphs.",
            tail, f"needs {longest:X}h paragraphs (about {kib(longest)} KiB)",
            f"less memory than UARTSET needs to start ({start:X}h paragraphs)",
        ])),
        ("HEADSWP.TXT", any_line + check("dist/HEADSWP.TXT", [
            f"Memory: {headswp:X}h paragraphs (about {kib(headswp)} KiB), with any command line.",
            f"less memory than it needs ({headswp:X}h paragraphs, about {kib(headswp)} KiB)",
        ])),
    ])


if __name__ == "__main__":
    raise SystemExit(main())
