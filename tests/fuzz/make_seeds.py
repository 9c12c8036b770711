#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the documented examples.

The targets read their input with FuzzedDataProvider: texts from the front,
numbers from the end, the first number last. A number of two bytes is taken
high byte first, that is the high byte nearer the end."""
import hashlib
import pathlib

HERE = pathlib.Path(__file__).resolve().parent


def from_end(*numbers):
    """The bytes behind the texts that give `numbers` (value, width in bytes),
    in the order the target takes them."""
    trailer = b""
    for value, width in numbers:
        # Taken from the end: the first byte taken is the last one here.
        trailer = value.to_bytes(width, "little") + trailer
    return trailer


# HEADSWP: from the end, drive kind (0 none, 1 360K, 2 720K, 3 1.2M, 4 1.44M,
# 5 fixed disk, 6 CX below), CX, stdin kind (0 console, 1 file, 2 NUL), data
# segment and key count; from the front, the keys and the tail.
NO_DRIVE, K360, K720, K1200, K1440, FIXED, CUSTOM = range(7)
CONSOLE, FILE, NUL = range(3)


def headswp(tail, drive=K360, cx=0, stdin=CONSOLE, segment=0x1000, keys=b""):
    return keys + tail + from_end((drive, 1), (cx, 2), (stdin, 1), (segment, 2), (len(keys), 1))


HEADSWP = [
    headswp(b""), headswp(b"   "), headswp(b" /NOH"), headswp(b" /noh A:"),
    headswp(b" /t40", NO_DRIVE), headswp(b" A: /T", NO_DRIVE), headswp(b" A: /T0", NO_DRIVE),
    headswp(b" A: /T1", NO_DRIVE), headswp(b" A: /T40", NO_DRIVE), headswp(b" B: /T35", NO_DRIVE),
    headswp(b" A: /P0"), headswp(b" A: /P"), headswp(b" A: /P256"), headswp(b" A: /P300"),
    headswp(b" A: /P1"), headswp(b" /NOHEADER"), headswp(b" a:"), headswp(b" 1:", K720),
    headswp(b" @:"), headswp(b" A: B:", K1200), headswp(b" A:B:", K1440), headswp(b" A:\t"),
    headswp(b" /X"), headswp(b" A"), headswp(b" -P10"), headswp(b" /P 5"),
    headswp(b" A: /T40 /P10", K720), headswp(b" A:/P5/T40", NO_DRIVE), headswp(b" /P5A:"),
    headswp(b" A: /T40", FIXED), headswp(b" A:", CUSTOM, 0x2709), headswp(b" A:", CUSTOM, 0x0001),
    headswp(b" A:", CUSTOM, 0x00C9), headswp(b" A: /P2", keys=b"xy\r z\r"),
    headswp(b" A: /P2", stdin=FILE, keys=b"q"), headswp(b" A: /P2", stdin=NUL),
    headswp(b" A: /P3", segment=0x1FC0), headswp(b" A:\r/X", NO_DRIVE),
    headswp(b" A: /T40\r/X", NO_DRIVE), headswp(b" A: /P\r"),
    headswp(b" /N\rOH A:"), headswp(b" A: /T" + b"9" * 120, NO_DRIVE),
    headswp(b" " * 125 + b"/N"), headswp(b"A:/P" + b"1" * 123),
]

# UARTSET: from the end, heap size / 4 (2 bytes), break after cells / 4 (0:
# never) and the BIOS data area from 00h to 11h; from the front, the tail.
DOSBOX = bytes([0xF8, 0x03, 0xF8, 0x02, 0, 0, 0, 0]) + bytes(8) + bytes([0x27, 0xD4])


def bda(table=(0x3F8, 0x2F8, 0, 0), equipment=0xD4):
    cells = b"".join(bytes([w & 0xFF, w >> 8]) for w in table)
    return cells + bytes(8) + bytes([0x27, equipment])


def uartset(tail, area=DOSBOX, heap=0x400, brk=0):
    return tail + from_end((heap, 2), (brk, 1), *((cell, 1) for cell in area))


NONE = bda((0, 0, 0, 0), 0x00)
UARTSET = [
    uartset(b""), uartset(b" COM3"), uartset(b" COM3 3E8"), uartset(b" com3 3E8"),
    uartset(b" COM3 3e8"), uartset(b" XYZ2 2F8"), uartset(b" LPT1 2F8"), uartset(b" COM12 2F8"),
    uartset(b" COM 3E8"), uartset(b" COM0 3E8"), uartset(b" COM5 3E8"), uartset(b" COM1 8"),
    uartset(b" COM2 12F8"), uartset(b" COM3 3G8"), uartset(b" COM3 3E!"), uartset(b" COM3 XYZ"),
    uartset(b" COM3 ZZZZ"), uartset(b" COM3 12345"), uartset(b" COM1 3F8", NONE),
    uartset(b" COM1 3F8", bda((0x3F8, 0, 0, 0), 0x00)),
    uartset(b" COM2 2F8", bda((0x3F8, 0, 0, 0), 0x00)),
    uartset(b" COM4 2E8", bda((0x3F8, 0x2F8, 0x3E8, 0), 0xD7)), uartset(b" COM4 2E8"),
    uartset(b" COM3 3E8", bda((0x3F8, 0x2F8, 0, 0), 0xFF)),
    uartset(b" COM3 3E8", bda(equipment=0x0B)),
    uartset(b" /X COM2 /Y 2F8"), uartset(b" COM2/X 2F8"), uartset(b" -Q COM3 -R 3E8"),
    uartset(b" A//B C"), uartset(b" " + b"A" * 85 + b"/C COM3 3E8"),
    uartset(b" COM3 3E8", heap=0), uartset(b" COM3 3E8", heap=2), uartset(b" COM3 3E8", brk=20),
    uartset(b" COM3 3E8", brk=1), uartset(b"\tCOM3\r3E8\x00X"), uartset(b" COM3 3E8 " + b"/" * 110),
]


def write(name, seeds):
    folder = HERE / "corpus" / name
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for seed in seeds:
        (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


write("headswp", HEADSWP)
write("uartset", UARTSET)
