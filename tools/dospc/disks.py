"""Diskette images, made with mtools."""

import subprocess

from dospc.programs import find_command
from dospc.session import NotInstalled

FLOPPY_SIZES = {360: "360 KB", 720: "720 KB", 1200: "1.2 MB", 1440: "1.44 MB"}
SIZE_NAMES = {**FLOPPY_SIZES, 2880: "2.88 MB"}  # diskettes and drives, by KB
# INT 13h fn 08h's drive type (BL), as the CMOS numbers them: the drive's KB.
CMOS_DRIVE_TYPES = {1: 360, 2: 1200, 3: 720, 4: 1440, 5: 2880, 6: 2880}


def make_floppy(path, kilobytes):
    """An empty formatted diskette image of a standard size."""
    if kilobytes not in FLOPPY_SIZES:
        raise ValueError(f"no {kilobytes} KB diskette; there are {sorted(FLOPPY_SIZES)}")
    mformat = find_command("mformat", "mtools")
    if mformat is None:
        raise NotInstalled("mformat is not installed: run tools/install-deps build "
                           "(Debian package mtools)")
    subprocess.run([mformat, "-C", "-f", str(kilobytes), "-i", path, "::"], check=True)
    return path
