"""What a .COM program's link map (GNU ld's, with the symbols of
platform/dos/com.ld) says about the memory it needs."""

import ld_map

# The most characters a command tail holds (PSP:81h to PSP:FFh). A program
# started through EXEC is handed all 127; COMMAND.COM passes fewer (DOSBox
# and DOSBox-X 126 with the leading blank, FreeCOM 125).
LONGEST_TAIL = 127


def memory_paragraphs(map_file):
    """The paragraphs the program needs from its PSP on: image, .bss, stack and
    the heap room it reserves; the start-up ends the program in less."""
    return ld_map.read(map_file).symbol("memory_paragraphs")


def reserved_heap_bytes(map_file):
    """The heap room the program reserves (add_com_program's HEAP_RESERVE):
    UARTSET's first argument item, as large as every other; 0 for a program
    without a heap."""
    link_map = ld_map.read(map_file)
    return link_map.symbol("memory_end") - link_map.symbol("heap_start")


def run_paragraphs(map_file, blocks):
    """The paragraphs the program needs to run with `blocks` heap blocks of the
    size it reserves room for (UARTSET: one argument item for every piece of
    its command line, each as large as the first, reserved one); a program
    that reserves none needs what its start-up checks."""
    start = ld_map.read(map_file).symbol("heap_start")
    needed = (start + max(blocks, 1) * reserved_heap_bytes(map_file) + 15) >> 4
    return max(needed, memory_paragraphs(map_file))
