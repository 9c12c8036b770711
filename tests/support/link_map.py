"""What a .COM program's link map (platform/dos/com.ld) says about it."""

import re

# The most characters a command tail holds (PSP:81h to PSP:FFh). A program
# started through EXEC is handed all 127; COMMAND.COM passes fewer (DOSBox
# and DOSBox-X 126 with the leading blank, FreeCOM 125).
LONGEST_TAIL = 127


def _symbol(text, map_file, pattern):
    m = re.search(pattern, text)
    if not m:
        raise SystemExit(f"{map_file}: no {pattern}")
    return int(m.group(1), 16)


def memory_paragraphs(map_file):
    """The paragraphs the program needs from its PSP on: image, .bss, stack and
    the heap room it reserves; the start-up ends the program in less."""
    with open(map_file) as f:
        return _symbol(f.read(), map_file, r"0x([0-9a-f]+)\s+__memory_paragraphs = ")


def reserved_heap_bytes(map_file):
    """The heap room the program reserves (com.ld's section .heap): UARTSET's
    first argument item, as large as every other; 0 for a program without
    a heap."""
    with open(map_file) as f:
        return _symbol(f.read(), map_file, r"\n\.heap\s+0x[0-9a-f]+\s+0x([0-9a-f]+)")


def run_paragraphs(map_file, blocks):
    """The paragraphs the program needs to run with `blocks` heap blocks of the
    size it reserves room for (UARTSET: one argument item for every piece of
    its command line, each as large as the first, reserved one); a program
    that reserves none needs what its start-up checks."""
    with open(map_file) as f:
        text = f.read()
    start = _symbol(text, map_file, r"0x([0-9a-f]+)\s+__heap_start = ")
    needed = (start + max(blocks, 1) * reserved_heap_bytes(map_file) + 15) >> 4
    return max(needed, memory_paragraphs(map_file))
