"""Diskette images, made with mtools."""

import shutil
import subprocess

FLOPPY_SIZES = {360: "360 KB", 720: "720 KB", 1200: "1.2 MB", 1440: "1.44 MB"}


def MakeFloppy(path, kilobytes):
    """An empty formatted diskette image of a standard size."""
    if kilobytes not in FLOPPY_SIZES:
        raise ValueError(f"no {kilobytes} KB diskette; there are {sorted(FLOPPY_SIZES)}")
    if shutil.which("mformat") is None:
        raise SystemExit("mformat is not installed: run tools/install-deps (Debian package mtools)")
    subprocess.run(["mformat", "-C", "-f", str(kilobytes), "-i", path, "::"], check=True)
    return path
