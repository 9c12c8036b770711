"""The project's DOS helper programs (tests/dos/helpers, built into
build/tests/dos/helpers) and what each is for."""

import os

HELPERS = {
    "RUNPROG": "runs a program through DOS EXEC and prints its exit code",
    "BDASET": "sets the COM table and the equipment byte",
    "BDADUMP": "prints the COM table, equipment byte, vectors 1Bh/23h, keyboard buffer",
    "SCRDUMP": "prints the video mode, size, cursor and every cell of page 0",
    "VIDSET": "sets a video mode, the cursor and an attribute painted over the screen",
    "INT13REC": "records every INT 13h call while it is resident",
    "ENDCLOSE": "closes a program's files at its end (DOSBox-X runs it first in each session)",
    "MEMSAVE": "writes ranges of memory to a file (8086 code)",
    "SETMODE": "sets a video mode and the cursor (8086 code)",
    "QEMUEXIT": "ends a QEMU session through its isa-debug-exit port",
    "BIOSDISK": "prints INT 13h's drive parameters, or reads into a buffer across 64 KiB",
    "SHIFTRUN": "runs a program again and again, loaded higher each time, counting its reads",
}
# In every session: the QEMU back end ends its sessions with it.
SESSION_HELPERS = ("QEMUEXIT",)


def helper_files(helpers_dir, *names):
    """{NAME.COM: path} for the named helpers (all of them when none named),
    and the SESSION_HELPERS."""
    for name in names:
        if name not in HELPERS:
            raise ValueError(f"no DOS helper {name}")
    return {f"{name}.COM": os.path.join(helpers_dir, f"{name}.COM")
            for name in (*(names or HELPERS), *SESSION_HELPERS)}
