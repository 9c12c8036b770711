"""What a .COM program's link map (platform/dos/com.ld) says about it."""

import re


def MemoryParagraphs(map_file):
    """The paragraphs the program needs from its PSP on: image, .bss, stack and
    the heap room it reserves; the start-up ends the program in less."""
    with open(map_file) as f:
        m = re.search(r"0x([0-9a-f]+)\s+__memory_paragraphs = ", f.read())
    if not m:
        raise SystemExit(f"{map_file}: no __memory_paragraphs")
    return int(m.group(1), 16)
