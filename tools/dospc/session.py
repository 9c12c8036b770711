"""The interface every emulated PC shares: a Machine, a Session run on it,
and the Result that comes back."""

from dataclasses import dataclass, field

DEFAULT_UARTS = (True, True, False, False)  # COM1 and COM2, as most PCs


@dataclass(frozen=True)
class Machine:
    """What the PC is: the emulator, its video card, its processor and which
    of the four standard UARTs (3F8h, 2F8h, 3E8h, 2E8h) it has."""
    emulator: str = "dosbox"
    video: str = "svga_s3"
    cpu: str = None  # None: the emulator's own default
    uarts: tuple = DEFAULT_UARTS
    # Drive A:'s type in KB (1200, 1440, 2880), 0 for no drive at all; None:
    # the emulator's own choice, fitted to the diskette. Only QEMU has types.
    floppy_drive: int = None


@dataclass
class Session:
    """One boot of the PC: `files` maps DOS file names on drive C: (D: on
    QEMU, which boots from C:) to host paths or bytes; `lines` is the batch,
    run from that drive's root with echo off;
    `floppy` is a diskette image for drive A: (or None: an empty drive)."""
    machine: Machine
    files: dict
    lines: list = field(default_factory=list)
    floppy: str = None
    time_limit: float = None  # seconds; None: the back end's own
    window: bool = False  # a visible emulator window, with no time limit
    screenshot: str = None  # a PNG file for the screen at the end (DOSBox-X only)

    def Add(self, *lines):
        self.lines.extend(lines)


@dataclass
class Result:
    """The files on drive C: after the batch (upper-case names), whether the
    session had to be stopped at its time limit, and what the emulator
    itself printed (its log or console, for error messages)."""
    files: dict
    timed_out: bool = False
    console: str = ""

    def Missing(self, *names):
        """A sentence for the names the batch did not write, or None."""
        missing = [n for n in names if n not in self.files]
        if not missing:
            return None
        why = " (the session hung and was stopped)" if self.timed_out else ""
        return f"{', '.join(missing)} not written{why}"


def _Backends():
    from dospc import dosbox, dosboxx, qemu
    return {"dosbox": dosbox.Run, "dosbox-x": dosboxx.Run, "qemu": qemu.Run}


def Run(session):
    """Runs the session on the emulator its machine names."""
    backends = _Backends()
    if session.machine.emulator not in backends:
        raise ValueError(f"no emulator {session.machine.emulator!r}; "
                         f"there are {', '.join(sorted(backends))}")
    return backends[session.machine.emulator](session)
