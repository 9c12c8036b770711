"""The interface every emulated PC shares: a Machine, a Session run on it,
the Result that comes back, and the Emulator record in which each back end
says once what its PC has and does."""

import signal
from dataclasses import dataclass, field
from typing import Callable

# The four standard UARTs, COM1 to COM4: an emulated PC has a UART only at
# these, and Machine.uarts says which of them it has.
UART_ADDRESSES = (0x3F8, 0x2F8, 0x3E8, 0x2E8)
DEFAULT_UARTS = (True, True, False, False)  # COM1 and COM2, as most PCs
SERIAL_COUNT_SHIFT = 1  # the equipment byte's (40:11h) serial-port count, bits 1-3
# A UART takes eight I/O ports; where an added card may put one.
UART_PORTS = 8
MIN_UART, MAX_UART = 0x100, 0x3F8


@dataclass(frozen=True)
class Machine:
    """What the PC is: the emulator, its video card, its processor and which
    of the four standard UARTs (3F8h, 2F8h, 3E8h, 2E8h) it has."""
    emulator: str = "dosbox"
    video: str = None  # None: the emulator's default (Emulator.default_video)
    cpu: str = None  # None: the emulator's own default
    uarts: tuple = DEFAULT_UARTS
    # Drive A:'s type in KB (1200, 1440, 2880), 0 for no drive at all; None:
    # the emulator's own choice, fitted to the diskette. Only emulators with
    # drive types (Emulator.drive_types) take one.
    floppy_drive: int = None
    # I/O addresses of more UARTs, which the COM table does not list (a card
    # added after power-on): where the BIOS found one, the back end takes it
    # out of the table and the count before the batch runs. Only emulators
    # with Emulator.unlisted_uarts take them.
    unlisted_uarts: tuple = ()

    def uart_addresses(self):
        """Every UART's address: the standard ones it has, then the unlisted."""
        return tuple(a for a, present in zip(UART_ADDRESSES, self.uarts) if present) + tuple(
            self.unlisted_uarts)


@dataclass
class Session:
    """One boot of the PC: `files` maps DOS file names on the session's
    drive (Emulator.session_drive) to host paths or bytes; `lines` is the
    batch, run from that drive's root with echo off;
    `floppy` is a diskette image for drive A: (or None: an empty drive)."""
    machine: Machine
    files: dict
    lines: list = field(default_factory=list)
    floppy: str = None
    time_limit: float = None  # seconds; None: the back end's own
    window: bool = False  # a visible emulator window, with no time limit
    screenshot: str = None  # a PNG file for the screen at the end
    # Called with the emulator's command line just before it starts, while
    # the session's folders exist (tools/dosrun --verbose).
    announce: Callable = None

    def add(self, *lines):
        self.lines.extend(lines)

    def starting(self, command):
        """The back end's word that `command` is about to start."""
        if self.announce:
            self.announce(tuple(command))


@dataclass
class Result:
    """The files on the session's drive after the batch (upper-case names),
    whether the session had to be stopped at its time limit, and what the
    emulator itself printed (its log or console, for error messages); how
    the emulator ended (Ended) and the command line that started it.
    Where the back end sees them: what each UART received, by its address
    (Emulator.unlisted_uarts); the cylinders the floppy controller sent the
    head to, in order (Emulator.head_travel); and, for a session stopped at
    its time limit, the text screen as it was then (a Screen; None: not
    taken)."""
    files: dict
    timed_out: bool = False
    console: str = ""
    ended: str = ""
    command: tuple = ()
    received: dict = field(default_factory=dict)
    head_travel: tuple = None
    last_screen: object = None

    def what_is_missing(self, *names):
        """A sentence for the names the batch did not write, or None."""
        missing = [n for n in names if n not in self.files]
        if not missing:
            return None
        why = " (the session hung and was stopped)" if self.timed_out else ""
        return f"{', '.join(missing)} not written{why}"


def how_it_ended(returncode):
    """How a process ended, from its return code (negative: a signal)."""
    if returncode is None:
        return "still running"
    if returncode >= 0:
        return f"exit status {returncode}"
    try:
        name = f" ({signal.Signals(-returncode).name})"
    except ValueError:
        name = ""
    return f"signal {-returncode}{name}"


class NotPossible(ValueError):
    """A machine, or a way of running it, that the emulator cannot be."""


class NotInstalled(SystemExit):
    """An emulator, or a tool or file a session needs, is not on this
    machine; the message names what to install or where it belongs."""


def _words(items):
    items = [str(i) for i in items]
    return items[0] if len(items) == 1 else f"{', '.join(items[:-1])} and {items[-1]}"


@dataclass(frozen=True)
class Emulator:
    """One emulated PC as its back end runs it, written once: the back end,
    tools/dosrun's options and help, and the tests' expectations read it."""
    name: str                # Machine.emulator, tools/dosrun --emulator
    title: str               # for people: which emulator, BIOS and DOS
    run: Callable            # Run(session) -> Result
    cpus: tuple              # processors a Machine may name
    default_cpu: str         # the processor with Machine.cpu None (None: the emulator's own)
    videos: tuple            # video cards a Machine may name, by the emulator's names
    default_video: str       # the video card with Machine.video None
    session_drive: str       # the drive the session's files and batch are on
    equipment: int           # the equipment byte at power-on, its serial-port count left out
    uarts_in_order: bool     # UARTs only from COM1 on with no gap (as the BIOS numbers them)
    # Floppy drive types in KB that Machine.floppy_drive may name (0: no
    # drive); none: the drive is fitted to the diskette.
    drive_types: tuple
    # Drive A:'s type in KB (what INT 13h fn 08h reports) where the Machine
    # names none, by the diskette's KB (None: no diskette); None: no type,
    # the call fails.
    drive_for: dict
    reads_across_64k: bool   # INT 13h reads into a buffer across 64 KiB, as no floppy DMA can
    window: bool             # can show its window (Session.window)
    screenshot: bool         # can save the screen as a PNG (Session.screenshot)
    # Can have UARTs that the COM table does not list (Machine.unlisted_uarts)
    # and says what every UART received (Result.received).
    unlisted_uarts: bool = False
    head_travel: bool = False  # says where the floppy controller sent the head
    # The longest command tail (PSP:81h, the blank after the name counted)
    # that its shell hands a program from a batch line: DOSBox's cuts a longer
    # one to this, FreeCOM refuses it ("Line too long"), and there a blank
    # before a redirection counts too.
    tail_max: int = 126
    # Takes a processor of its own for its whole session (dospc.slots); one
    # that spends most of a session waiting runs at a lower priority instead.
    takes_processor: bool = True
    # Video card: what it is, in words, where its name does not say.
    video_notes: dict = field(default_factory=dict, hash=False, compare=False)

    def drive_type(self, machine, diskette):
        """The drive type (KB) that the BIOS reports for drive A: with a
        diskette of `diskette` KB in it (None: empty); None: no type."""
        if machine.floppy_drive is not None:
            return machine.floppy_drive or None
        return self.drive_for[diskette]

    def video(self, machine):
        """The video card the machine has."""
        return machine.video or self.default_video

    def power_on_equipment(self, ports):
        """The equipment byte at power-on with `ports` serial ports."""
        return self.equipment | ports << SERIAL_COUNT_SHIFT

    def refusal(self, machine, *, diskette=False, window=False, screenshot=False):
        """Why this emulator cannot be `machine` (with a diskette in A:, a
        window, a screenshot) in one sentence, or None when it can."""
        def no(what, why):
            return f"{what}: not possible on this emulator ({self.title}: {why})"
        if machine.cpu is not None and machine.cpu not in self.cpus:
            return no(f"the {machine.cpu} processor", f"it has {_words(self.cpus)}")
        if machine.video is not None and machine.video not in self.videos:
            return no(f"the {machine.video} video card", f"it has {_words(self.videos)}")
        count = sum(machine.uarts)
        if self.uarts_in_order and tuple(machine.uarts) != (True,) * count + (False,) * (
                len(machine.uarts) - count):
            wanted = ", ".join(f"{a:03X}h" for a, present in zip(UART_ADDRESSES, machine.uarts)
                               if present)
            return no(f"UARTs at {wanted} alone", "its BIOS numbers serial ports in order, "
                      "COM1 at 3F8h first, with no gap")
        drive = machine.floppy_drive
        kind = "a PC without a floppy drive" if drive == 0 else f"a {drive} KB floppy drive"
        if drive is not None and not self.drive_types:
            return no(kind, "it fits the drive to the diskette")
        if drive is not None and drive not in self.drive_types:
            kinds = [f"{k} KB" for k in self.drive_types if k]
            return no(kind, f"its drives are of {_words(kinds)}")
        if drive == 0 and diskette:
            return no("a diskette in a PC without a floppy drive", "drive A: is not there")
        if machine.unlisted_uarts:
            why = self._unlisted_refusal(machine)
            if why:
                return no(f"a UART at {_words(f'{a:03X}h' for a in machine.unlisted_uarts)} "
                          "that the COM table does not list", why)
        if window and not self.window:
            return no("a window", "it runs here without one")
        if screenshot and not self.screenshot:
            return no("a screenshot", "its back end cannot take one")
        return None

    def _unlisted_refusal(self, machine):
        if not self.unlisted_uarts:
            # Measured on DOSBox 0.74 and DOSBox-X: with COM3 registered in
            # the table, ECHO HELLO>COM3 writes a file named COM3.
            return ("its DOS has a COMn device only for the serial ports of its own "
                    "configuration, whatever the BIOS's COM table says, and it says nothing of "
                    "what its UARTs receive")
        addresses = machine.uart_addresses()
        for a in machine.unlisted_uarts:
            if a % UART_PORTS or not MIN_UART <= a <= MAX_UART:
                return (f"a UART's eight ports start at a multiple of 8 from {MIN_UART:X}h to "
                        f"{MAX_UART:X}h, not at {a:X}h")
            if addresses.count(a) > 1:
                return f"there is one UART at {a:03X}h already"
        return None

    def check(self, session):
        """Raises NotPossible when the session asks for what this PC cannot be."""
        refusal = self.refusal(session.machine, diskette=bool(session.floppy),
                               window=session.window, screenshot=bool(session.screenshot))
        if refusal:
            raise NotPossible(refusal)
