"""What a DOS program's link map (wlink's `option map`) says: its segments and
its symbols, each at its offset in the program's segment (the PSP at 0, the
image from 100h on)."""

import re

# "_TEXT                  CODE           DGROUP         0000:0000       00000232"
SEGMENT = re.compile(r"^(\S+)\s+(\S+)\s+(\S+)\s+([0-9a-f]{4}):([0-9a-f]{4})\s+([0-9a-f]{8})$")
# "0000:0140      ProgramMain_", "0000:0251*     bss_start" (* unreferenced,
# + referenced only locally, s static: a unit's own, listed with option
# statics)
SYMBOL = re.compile(r"^([0-9a-f]{4}):([0-9a-f]{4})[*+s]*\s+(.+?)\s*$")


class LinkMap:
    def __init__(self, segments, symbols):
        self.segments = segments  # name -> (offset, size)
        self.symbols = symbols    # name -> offset, as the map spells the name

    def symbol(self, name):
        if name not in self.symbols:
            raise KeyError(f"no symbol {name} in the link map")
        return self.symbols[name]

    def segment(self, name):
        if name not in self.segments:
            raise KeyError(f"no segment {name} in the link map")
        return self.segments[name]

    def code_range(self):
        """(start, end) of the code: segment _TEXT, from the image's origin on
        (its first 100h bytes are the PSP)."""
        start, size = self.segment("_TEXT")
        return 0x100, start + size


def parse(text):
    segments, symbols, section = {}, {}, None
    for line in text.splitlines():
        if "|   Segments   |" in line:
            section = "segments"
        elif "|   Memory Map   |" in line:
            section = "symbols"
        elif line.strip().startswith("+---") or not line.strip():
            continue
        elif "|" in line:
            section = None
        elif section == "segments" and (m := SEGMENT.match(line.strip())):
            segments[m.group(1)] = (int(m.group(4), 16) * 16 + int(m.group(5), 16),
                                    int(m.group(6), 16))
        elif section == "symbols" and (m := SYMBOL.match(line.strip())):
            symbols[m.group(3)] = int(m.group(1), 16) * 16 + int(m.group(2), 16)
    return LinkMap(segments, symbols)


def read(path):
    with open(path) as f:
        return parse(f.read())


def function_name(symbol):
    """A map's C++ symbol without its return type and parameters:
    "void __near * __near platform::Allocate( short unsigned )" gives
    "platform::Allocate"; an extern "C" one loses Open Watcom's trailing
    underscore: "ProgramMain_" gives "ProgramMain"."""
    if "(" in symbol:
        return symbol.split("(")[0].split()[-1]
    return symbol[:-1] if symbol.endswith("_") else symbol
