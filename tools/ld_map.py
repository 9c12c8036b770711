"""What a DOS program's link map (GNU ld's -Map, linked by platform/dos/com.ld)
says: its symbols, each at its offset in the program's segment (the PSP at
0, the image from 100h on), those of the objects and those that com.ld
sets."""

import re

# "                0x00000367                ProgramMain" (an object's), and
# "                0x00000b54                stack_top = (stack_bottom + stack_size)"
# (the script's).
SYMBOL = re.compile(r"^\s+0x([0-9a-f]+)\s+([A-Za-z_.$][\w.$]*)(?:\s*=.*)?$")


class LinkMap:
    def __init__(self, symbols):
        self.symbols = symbols  # name -> value

    def symbol(self, name):
        if name not in self.symbols:
            raise KeyError(f"no symbol {name} in the link map")
        return self.symbols[name]


def parse(text):
    symbols = {}
    for line in text.splitlines():
        if m := SYMBOL.match(line):
            # The first line that sets it: a later one is a script's
            # expression that only mentions it.
            symbols.setdefault(m.group(2), int(m.group(1), 16))
    return LinkMap(symbols)


def read(path):
    with open(path) as f:
        return parse(f.read())
