"""Runs one of the DOS programs on an emulated PC and prints what its screen showed.

Installs what its build and the emulated PC need, where missing (Debian's
packages as root only, else it names them), builds what is missing (build/,
as tools/test does, only the DOS targets a run needs), starts the emulated
PC headless, runs build/dos/PROGRAM.COM with the parameters and prints the
screen text, its exit code and, for UARTSET, the COM table and serial-port
count before and after the run. Options come before PROGRAM, so that they
never meet the program's own; PROGRAM is UARTSET or HEADSWP, in any case.
With --web and no PROGRAM it builds the web page instead (build/dist/web:
the programs on an emulated PC in the browser) and serves it, on 127.0.0.1
and a free port unless --bind and --port say otherwise, until Ctrl-C.

With --uart the PC has a UART that its COM table does not list, and --then
runs DOS commands after the program in the same session (ECHO HELLO>COM3):
at the end dosrun shows what each such UART received. For HEADSWP on qemu
it shows the head's travel, the cylinders the floppy controller sent it to.
A session with --then commands is stopped after 20 s (DOSRUN_TIME_LIMIT
in the environment: other seconds), as a command may never end (DOS asking
Abort, Retry, Fail at a device error). The session's own files, the
helpers and the records of the run, are in the folder ~DOSRUN of the
program's drive, where --then commands in its root do not reach them.

Runs at once in one tree take turns at the build (a lock in build/), the
waiting ones say so; each session has folders of its own. The parameters
may be as long as the PC's shell hands a program (below); a longer line is
refused before the run.
"""

import argparse
import contextlib
import dataclasses
import fcntl
import functools
import http.server
import os
import re
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import textwrap

import deps
from dospc import emulators, freedos
from dospc.disks import CMOS_DRIVE_TYPES, FLOPPY_SIZES, SIZE_NAMES, make_floppy
from dospc.helpers import SESSION_HELPERS, helper_files
from dospc.paths import BUILD, ROOT
from dospc.records import BDA_MEMORY, BdaDump, parse_run, run_lines
from dospc.screens import SCREEN_MEMORY, Screen
from dospc.session import (DEFAULT_UARTS, UART_ADDRESSES, Machine, NotInstalled, NotPossible,
                           Session)

run_session = emulators.run
PROGRAMS = ("UARTSET", "HEADSWP")
HELPERS = ("RUNPROG", "BDASET", "BDADUMP", "SCRDUMP", "VIDSET", "BIOSDISK", "ENDCLOSE",
           "MEMSAVE", "SETMODE")
# Below the 80386 the programs say that they need one, and the helpers in
# C++ above cannot run either (they say the same and end). The 8086 ones,
# MEMSAVE and SETMODE, take the data area and the screen as raw bytes; the
# exit code comes from IF ERRORLEVEL; the COM table is the one the BIOS made
# from the UARTs.
OLD_CPUS = ("8086", "286")
# The helpers that the back ends run by name from the drive's root, outside
# the batch (QEMU's AUTOEXEC takes unlisted UARTs out of the table with
# BDASET); the batch runs its own from its folder (RECORDS).
SESSION_FILES = (*(f"{name}.COM" for name in SESSION_HELPERS), "ENDCLOSE.COM", "BDASET.COM")
# What a run builds (cmake --build --target): the DOS build, which holds the
# programs and every helper a session may take.
BUILD_TARGETS = ("dos",)
WEB_TARGET = "web"
WEB = os.path.join(BUILD, "dist", "web")  # what --web serves
DEFAULT_BIND = "127.0.0.1"
# Exit statuses of dosrun's own, none of them a code the programs end with
# (as env and timeout keep 125-127 for theirs); otherwise it ends with the
# program's exit code.
FAILED = 125         # a bad option, a PC the emulator cannot be, the build failed
DID_NOT_RUN = 126    # the emulated PC did not run the program to its end
NOT_INSTALLED = 127  # an emulator, or a tool or file a run needs, is missing
INTERRUPTED = 130  # Ctrl-C, as a shell gives it (128 + SIGINT)
# A session with --then commands: they may never end (DOS asking Abort,
# Retry, Fail at a device error), and it takes 1 to 5 s when they do. The
# environment variable may set it shorter or longer (the tests do).
THEN_LIMIT = 20  # seconds
TIME_LIMIT_VARIABLE = "DOSRUN_TIME_LIMIT"
# The session's own files, the helpers and the records the batch writes,
# are in a folder of the program's drive: a --then command in its root
# (ECHO HI > OUT.TXT, DEL *.*) does not reach them.
RECORDS = "~DOSRUN"
# The build's lock: one run at a time configures and builds build/.
BUILD_LOCK = "dosrun.lock"
# The X display answers its connection set-up within this (seconds).
DISPLAY_WAIT = 3
TRANSCRIPT_ROWS = 200  # room below the 25 screen rows for text that scrolled
# The head's stops in full up to this many; of more, the first and the last.
HEAD_STOPS_SHOWN = 8
LAST_LINES = 8  # of the emulator's output, when the session failed


class UsageError(Exception):
    pass


class Refused(UsageError):
    """A run the command line asks for that dosrun cannot give (no usage
    text follows: the command line's form was right)."""


class BuildFailed(Exception):
    pass


class SessionFailed(RuntimeError):
    """The emulated PC did not run the program to its end: why, the session's
    Result (None: there was none) and the files it did not write; `shown`,
    what a run that ended in a --then command showed up to there."""

    def __init__(self, why, result=None, missing=(), shown=""):
        super().__init__(why)
        self.result, self.missing, self.shown = result, missing, shown


def cp437_refusal(text, what):
    """Why `text` cannot go to DOS as its bytes in code page 437, or None."""
    for c in text:
        try:
            c.encode("cp437")
        except UnicodeEncodeError:
            return (f"{c!r} (U+{ord(c):04X}) in {what} {text!r} is not a character of code "
                    "page 437, in which DOS reads it")
    return None


def parse_keys(text):
    escapes = {"r": b"\r", "n": b"\n", "t": b"\t", "e": b"\x1b", "\\": b"\\"}
    keys, i = b"", 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            try:
                keys += c.encode("cp437")
            except UnicodeEncodeError:
                raise argparse.ArgumentTypeError(
                    f"{c!r} is not a character of code page 437, in which DOS reads the "
                    "program's standard input; give its byte as \\xHH") from None
            i += 1
        elif text[i + 1:i + 2] in escapes:
            keys += escapes[text[i + 1]]
            i += 2
        elif re.fullmatch(r"x[0-9A-Fa-f]{2}", text[i + 1:i + 4]):
            keys += bytes([int(text[i + 2:i + 4], 16)])
            i += 4
        elif text[i + 1:i + 2] == "x":
            digits = text[i + 2:i + 4]
            raise argparse.ArgumentTypeError(
                (f"{digits!r} after \\x in {text} is not hexadecimal" if digits else
                 f"\\x ends {text} without its digits")
                + ": \\xHH takes two hexadecimal digits, \\x1B say")
        else:
            raise argparse.ArgumentTypeError(
                f"unknown escape {text[i:i + 2]} in {text} (there are \\r, \\n, \\t, \\e, "
                "\\\\ and \\xHH)")
    return keys


def parse_com(text):
    if text.lower() == "none":
        return ()
    words = text.split(",")
    if len(words) > 4 or not all(re.fullmatch(r"[0-9A-Fa-f]{1,4}", w) for w in words):
        raise argparse.ArgumentTypeError(f"up to four hexadecimal addresses, or none, not {text!r}")
    table = tuple(int(w, 16) for w in words)
    twice = [f"{a:X}" for a in dict.fromkeys(table) if a and table.count(a) > 1]
    if twice:
        raise argparse.ArgumentTypeError(
            f"{_or(twice)} twice in {text}: one UART has one entry in the table")
    return table


def parse_uart(text):
    if not re.fullmatch(r"[0-9A-Fa-f]{1,4}", text):
        raise argparse.ArgumentTypeError(f"a hexadecimal I/O address, not {text!r}")
    return int(text, 16)


def parse_screenshot(text):
    if not text.lower().endswith(".png"):
        raise argparse.ArgumentTypeError(f"the picture is a PNG: a FILE.png, not {text!r}")
    return text


def parse_floppy(text):
    if text.lower() == "none":
        return None
    if not text.isdigit() or int(text) not in FLOPPY_SIZES:
        raise argparse.ArgumentTypeError(
            f"{', '.join(str(k) for k in FLOPPY_SIZES)} or none, not {text!r}")
    return int(text)


def parse_port(text):
    if not text.isdigit() or int(text) > 65535:
        raise argparse.ArgumentTypeError(f"a TCP port, 0 to 65535 (0: a free one), not {text!r}")
    return int(text)


def parse_program(text):
    program = text.upper()
    if program.endswith(".COM"):
        program = program[:-4]
    if program not in PROGRAMS:
        raise argparse.ArgumentTypeError(f"UARTSET or HEADSWP, not {text}")
    return program


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(message)


def _choices(field):
    """Every emulator's `field` values, each once, in the records' order."""
    return tuple(dict.fromkeys(v for e in emulators.EMULATORS.values() for v in getattr(e, field)))


def _or(items):
    items = list(items)
    return items[0] if len(items) == 1 else f"{', '.join(items[:-1])} or {items[-1]}"


def _on_each(describe):
    """"A on dosbox; B on qemu" for the emulators that `describe` has a text for."""
    return "; ".join(f"{describe(e)} on {e.name}" for e in emulators.EMULATORS.values()
                     if describe(e))


def _cpus(emulator):
    if len(emulator.cpus) == 1:
        return emulator.cpus[0]
    default = emulator.default_cpu
    return _or(c + (" (default)" if c == default else "") for c in emulator.cpus) + (
        "" if default else " (default its own)")


def _videos(emulator):
    def named(video):
        notes = ([emulator.video_notes[video]] if video in emulator.video_notes else []) + (
            ["default"] if video == emulator.default_video and len(emulator.videos) > 1 else [])
        return video + (f" ({', '.join(notes)})" if notes else "")
    return _or(named(v) for v in emulator.videos)


def _having(field):
    return _or(e.name for e in emulators.EMULATORS.values() if getattr(e, field))


def option_help():
    """The help of every option, those of the emulators' records among them
    (the README gives the same)."""
    standard = _or(f"{a:X}" for a in UART_ADDRESSES).replace(" or ", " and ")
    return {
        "com": "the COM table at power-on: hexadecimal addresses, COM1 first, comma-separated, "
               f"or none (default 3F8,2F8); the PC has a UART at each of {standard} that it "
               "lists. A 0 is an empty entry that the count takes in (--com 0: COM1 empty, "
               "a count of 1); an address goes in once",
        "uart": "a UART at this hexadecimal I/O address that the COM table does not list, as "
                "a card added after power-on (repeatable; on " + _having("unlisted_uarts")
                + "); dosrun shows what it received",
        "then": "a DOS command to run after the program, in the same session (repeatable), "
                "such as ECHO HELLO>COM3; dosrun shows its screen",
        "keys": "the program's standard input, as a file (not keys at the keyboard): code page "
                "437 characters, \\r for Return, \\n, \\t, \\e, \\\\ and \\xHH (default \\r\\r, "
                "HEADSWP's two Returns)",
        "emulator": "the emulated PC: " + _or(
            f"{e.name} ({e.title}" + (", the default)" if e.name == emulators.DEFAULT else ")")
            for e in emulators.EMULATORS.values()),
        "cpu": "the processor: " + _on_each(_cpus),
        "machine": "the video card: " + _on_each(_videos),
        "window": f"show the emulator's window (needs a display that answers; on "
                  f"{_having('window')}); a key closes it",
        "screenshot": "save the screen at the end of the run as a PNG (on "
                      f"{_having('screenshot')}); the file is written only when the picture "
                      "was made, and the program's standard output stays on the screen",
        "floppy": f"diskette in drive A: {', '.join(str(k) for k in FLOPPY_SIZES)} or none "
                  "(default 1440)",
        "verbose": "say the emulator's command line as it starts and, when the session fails, "
                   "the files it did not write",
        "web": "build the web page and serve it until Ctrl-C (no PROGRAM)",
        "bind": f"with --web: the address to serve on (default {DEFAULT_BIND})",
        "port": "with --web: the TCP port to serve on (default a free one)",
    }


def pc_text(emulator):
    """What tools/dosrun --help says of one emulated PC, from its record."""
    facts = [f"processor{'s' if len(emulator.cpus) > 1 else ''} {_cpus(emulator)}",
             f"video card{'s' if len(emulator.videos) > 1 else ''} {_videos(emulator)}"]
    if emulator.drive_types:
        drives = [SIZE_NAMES[d] for d in emulator.drive_types if d]
        fitted = [f"a {SIZE_NAMES[k]} diskette in a {SIZE_NAMES[d]} drive"
                  for k, d in emulator.drive_for.items() if k and k != d]
        empty = emulator.drive_for.get(None)
        fitted += [f"an empty drive a {SIZE_NAMES[empty]} one"] if empty else []
        facts.append(f"floppy drives of {_or(drives)} ({', '.join(fitted)})")
    else:
        facts.append("drive A: fitted to the diskette")
    facts.append(f"at power-on the equipment byte is {emulator.power_on_equipment(2):02X}h "
                 "with two serial ports")
    if emulator.uarts_in_order:
        first = [f"{a:X}" for a in UART_ADDRESSES]
        facts.append("its BIOS lists UARTs with no gap, so the UARTs --com lists must be the "
                     f"first of {', '.join(first[:-1])} and {first[-1]} (in any order)")
    old = [c for c in emulator.cpus if c in OLD_CPUS]
    if old:
        facts.append(f"on the {' and '.join(old)} the programs say that they need an 80386, "
                     "and the COM table is the BIOS's, each UART in its own slot (COM1 3F8 "
                     "to COM4 2E8), which --com must keep")
    if emulator.unlisted_uarts:
        facts.append("it takes UARTs that the COM table does not list (--uart) and tells what "
                     "each received")
    if emulator.head_travel:
        facts.append("it tells where the floppy controller sent the head")
    facts.append(f"the program runs from {emulator.session_drive}:, with up to "
                 f"{emulator.tail_max - 1} characters of parameters")
    return f"{emulator.name}: {emulator.title}; " + "; ".join(facts) + "."


def epilog():
    pcs = "\n".join(textwrap.fill(pc_text(e), 79, initial_indent="  ", subsequent_indent="    ")
                    for e in emulators.EMULATORS.values())
    status = textwrap.fill(
        f"Exit status: the program's exit code; {FAILED} when dosrun itself fails (a bad "
        f"option, a PC the emulator cannot be, a FreeDOS boot diskette that boots no DOS, a "
        f"picture it cannot write, the build), "
        f"{DID_NOT_RUN} when the emulated PC did not run the program to its end (the session "
        f"failed or hung, a --then command did not end, or no picture was made), "
        f"{NOT_INSTALLED} when an emulator, or a tool or "
        f"file the run needs, is missing, {INTERRUPTED} at Ctrl-C (the emulator stopped). When "
        "the program itself ends with one of these, dosrun says so on standard error.", 79)
    notes = __doc__.split("\n", 2)[2]
    return f"{notes}\nThe emulated PCs (--emulator):\n{pcs}\n\n{status}\n"


def make_parser():
    parser = _Parser(prog="tools/dosrun", description=__doc__.split("\n", 2)[0],
                     epilog=epilog(), formatter_class=argparse.RawDescriptionHelpFormatter,
                     allow_abbrev=False)
    helps = option_help()
    parser.add_argument("--com", type=parse_com, default=(0x3F8, 0x2F8), metavar="LIST",
                        help=helps["com"])
    parser.add_argument("--floppy", type=parse_floppy, default=1440, metavar="SIZE",
                        help=helps["floppy"])
    parser.add_argument("--keys", type=parse_keys, default=b"\r\r", metavar="TEXT",
                        help=helps["keys"])
    parser.add_argument("--window", action="store_true", help=helps["window"])
    parser.add_argument("--emulator", choices=tuple(emulators.EMULATORS),
                        default=emulators.DEFAULT, metavar="PC", help=helps["emulator"])
    parser.add_argument("--cpu", choices=_choices("cpus"), metavar="CPU", help=helps["cpu"])
    parser.add_argument("--machine", choices=_choices("videos"), metavar="NAME",
                        help=helps["machine"])
    parser.add_argument("--uart", type=parse_uart, action="append", default=[],
                        metavar="ADDRESS", help=helps["uart"])
    parser.add_argument("--then", action="append", default=[], metavar="COMMAND",
                        help=helps["then"])
    parser.add_argument("--screenshot", type=parse_screenshot, metavar="FILE.png",
                        help=helps["screenshot"])
    parser.add_argument("--verbose", action="store_true", help=helps["verbose"])
    parser.add_argument("--web", action="store_true", help=helps["web"])
    parser.add_argument("--bind", metavar="ADDRESS", help=helps["bind"])
    parser.add_argument("--port", type=parse_port, metavar="N", help=helps["port"])
    parser.add_argument("program", type=parse_program, metavar="PROGRAM", nargs="?")
    parser.add_argument("parameters", nargs=argparse.REMAINDER, metavar="PARAMETERS")
    return parser


def parse_command_line(argv):
    """Returns the options, with .program and .parameters; raises UsageError."""
    options = make_parser().parse_args(argv)
    if options.web != (options.program is None):
        raise UsageError("--web takes no PROGRAM" if options.web else "PROGRAM is missing")
    for name in ("bind", "port"):
        if getattr(options, name) is not None and not options.web:
            raise UsageError(f"--{name} is for --web, which serves the web page")
    if options.web:
        options.bind = DEFAULT_BIND if options.bind is None else options.bind
        options.port = options.port or 0
    for p in options.parameters:
        if re.search(r"[<>|\r\n]", p):
            raise Refused(f"a parameter cannot hold <, > or | in a batch line: {p!r}")
    for what, texts in (("the parameter", options.parameters), ("--then", options.then)):
        for text in texts:
            refusal = cp437_refusal(text, what)
            if refusal:
                raise Refused(refusal)
    for command in options.then:
        if re.search(r"[\r\n]", command) or not command.strip():
            raise Refused(f"--then takes one DOS command, on one line: not {command!r}")
    listed = [f"{a:X}" for a in options.uart if a in options.com]
    if listed:
        raise Refused(f"--uart {_or(listed)}: --com lists it, and --uart is for a UART that "
                      "the COM table does not list")
    if options.program:
        refusal = emulators.get(options.emulator).refusal(
            machine_of(options), diskette=bool(options.floppy), window=options.window,
            screenshot=bool(options.screenshot))
        if refusal:
            raise Refused(com_refusal(options) or refusal)
        refusal = tail_refusal(options) or old_cpu_com_refusal(options)
        if refusal:
            raise Refused(refusal)
    return options


def old_cpu_com_refusal(options):
    """Why an 8086 or 286 cannot have the COM table that --com gives, or
    None: BDASET, which writes the table, is 80386 code, so there the table
    is the BIOS's, each UART in its own slot."""
    if options.cpu not in OLD_CPUS:
        return None
    off = [f"{a:X}" for a, own in zip(options.com, UART_ADDRESSES) if a not in (0, own)]
    if not off:
        return None
    return (f"--com {','.join(f'{a:X}' for a in options.com)}: on an 8086 or 286 the COM table "
            "is the one the BIOS makes, each UART in its own slot (COM1 3F8, COM2 2F8, COM3 "
            f"3E8, COM4 2E8), as the helper that writes it needs an 80386; {_or(off)} "
            "cannot be where --com puts it")


def program_tail(options):
    """The program's command tail as DOS hands it over (PSP:81h): a blank,
    then the parameters, as the prompt gives them."""
    return " " + " ".join(options.parameters) if options.parameters else ""


def through_runner(options):
    """Whether RUNPROG can start the program: its own tail (the program's
    file name, then the program's tail, and the blanks before the line's
    two redirections) must fit the shell's. Else the batch starts it."""
    emulator = emulators.get(options.emulator)
    return not options.screenshot and len(
        f" {options.program}.COM{program_tail(options)}  ") <= emulator.tail_max


def tail_refusal(options):
    """Why the emulated PC's shell cannot hand the program its parameters,
    with the limit, or None."""
    emulator = emulators.get(options.emulator)
    tail = program_tail(options)
    if len(tail) <= emulator.tail_max:
        return None
    return (f"the parameters are {len(tail) - 1} characters long, and on {emulator.name} "
            f"({emulator.title}) its shell hands a program at most {emulator.tail_max - 1} "
            f"characters of parameters ({emulator.tail_max} with the blank after the name)")


def com_refusal(options):
    """Why the emulator cannot be the PC of --com, naming every address of
    the table, or None where --com is not the reason."""
    emulator = emulators.get(options.emulator)
    machine = dataclasses.replace(machine_of(options), unlisted_uarts=())
    if not emulator.uarts_in_order or not emulator.refusal(machine) or emulator.refusal(
            dataclasses.replace(machine, uarts=DEFAULT_UARTS)):
        return None
    first = [f"{a:03X}h" for a in UART_ADDRESSES]
    uarts = [f"{a:03X}h" for a in options.com if a in UART_ADDRESSES]
    offside = [f"{a:X}" for a in options.com if a and a not in UART_ADDRESSES]
    return (f"--com {','.join(f'{a:X}' for a in options.com)}: not possible on this emulator "
            f"({emulator.title}: its BIOS numbers serial ports in order, COM1 at 3F8h first, with "
            f"no gap, so the UARTs that --com lists, at {_or(uarts).replace(' or ', ' and ')}, "
            f"must be the first of {', '.join(first[:-1])} and {first[-1]}"
            + (f"; {_or(offside).replace(' or ', ' and ')} "
               f"{'is' if len(offside) == 1 else 'are'} not at a standard address, where the "
               "PC has UARTs, so the table alone holds it" if offside else "") + ")")


def machine_of(options):
    """The PC the options ask for: a UART at each standard address --com names."""
    return Machine(options.emulator, options.machine, options.cpu,
                   tuple(a in options.com for a in UART_ADDRESSES),
                   unlisted_uarts=tuple(options.uart))


def screenshot_refusal(path):
    """Why a picture cannot be written at `path`, or None."""
    folder = os.path.dirname(os.path.abspath(path))
    if os.path.isdir(path):
        return f"cannot write the screenshot {path}: it is a folder"
    if not os.path.isdir(folder):
        return f"cannot write the screenshot {path}: the folder {folder} does not exist"
    existed = os.path.exists(path)
    try:
        with open(path, "ab"):
            pass
    except OSError as e:
        return f"cannot write the screenshot {path}: {e.strerror}"
    if not existed:
        os.remove(path)
    return None


def configured(build):
    """Whether `build` is configured as a run needs it: for the DOS programs,
    in tools/test's build type. cmake --build configures again by itself
    where a CMakeLists.txt changed since."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            cache = f.read()
    except OSError:
        return False
    return all(re.search(rf"^{name}:\w+={value}$", cache, re.M) for name, value in
               (("CMAKE_BUILD_TYPE", "Debug"), ("DOSMAINT_DOS", "ON"),
                ("CMAKE_HOME_DIRECTORY", re.escape(ROOT))))


@contextlib.contextmanager
def build_lock(build):
    """Holds the build folder's lock: one run at a time configures and
    builds it, the others wait, and say that they do."""
    with open(os.path.join(build, BUILD_LOCK), "a") as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            sys.stderr.write(f"dosrun: waiting for another run's build of {build} (it holds "
                             f"{os.path.join(build, BUILD_LOCK)})\n")
            sys.stderr.flush()
            fcntl.flock(lock, fcntl.LOCK_EX)
        yield  # closing the file lets the lock go


def build(build, targets):
    """Configures build/, where it is not configured for a run, and builds
    the targets, one run at a time."""
    log_path = os.path.join(build, "dosrun-build.log")
    os.makedirs(build, exist_ok=True)
    with build_lock(build), open(log_path, "w") as log:
        # A build folder from an older checkout, or one without the DOS
        # programs, has no rule for them until it is configured. The build
        # type is tools/test's, so that neither rebuilds the other's.
        steps = [] if configured(build) else [
            ["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Debug", "-DDOSMAINT_DOS=ON"]]
        steps.append(["cmake", "--build", build, "-j", str(os.cpu_count() or 1), "--target",
                      *targets])
        for step in steps:
            if subprocess.run(step, stdout=log, stderr=subprocess.STDOUT).returncode != 0:
                log.flush()
                with open(log_path) as f:
                    sys.stderr.write(f.read())
                raise BuildFailed(f"the build failed (log: {log_path})")


def put_text(screen, text):
    """Writes `text` at the screen's cursor as DOS shows standard output:
    CR to the first column, LF down a row, wrap at the last column."""
    row, column = screen.cursor
    for ch in text:
        if ch == 0x0D:
            column = 0
            continue
        if ch != 0x0A:
            screen.cells[row][column] = (ch, 0x07)
            column += 1
            if column < screen.columns:
                continue
            column = 0
        row += 1
    screen.cursor = (row, column)


def transcript(screen, stdout):
    """The screen as the program left it, with its standard output written
    on at the cursor as DOS would have shown it (the bell makes no mark)."""
    screen.cells += [[(0x20, 0x07)] * screen.columns
                     for _ in range(TRANSCRIPT_ROWS - screen.rows)]
    screen.rows = TRANSCRIPT_ROWS
    put_text(screen, stdout.replace(b"\a", b""))
    row, column = screen.cursor
    lines = [bytes(c for c, _ in cells).decode("cp437").rstrip(" ")
             for cells in screen.cells[:row + (1 if column else 0)]]
    return "".join(line + "\n" for line in lines)


def drive_line(data):
    """BIOSDISK P's answer as a sentence."""
    m = re.fullmatch(rb"CF (\d) AH ([0-9A-F]{2}) BL ([0-9A-F]{2}) CX ([0-9A-F]{4}) DX \S+\r\n",
                     data)
    if not m:
        return f"BIOS: an answer BIOSDISK could not read: {data!r}"
    failed, ah, bl, cx = m.group(1) == b"1", *(int(g, 16) for g in m.groups()[1:])
    if failed:
        return f"BIOS: no drive type (INT 13h fn 08h fails with AH={ah:02X}h)"
    kind = SIZE_NAMES[CMOS_DRIVE_TYPES[bl]] if bl in CMOS_DRIVE_TYPES else f"type {bl:02X}h"
    return (f"BIOS: a {kind} drive, last cylinder {(cx >> 8) | (cx << 2 & 0x300)}, "
            f"{cx & 0x3F} sectors a track (INT 13h fn 08h: BL={bl:02X}h CX={cx:04X}h)")


def record(name):
    """The DOS name of one of the session's own files, in its folder."""
    return f"{RECORDS}\\{name}"


def then_limit():
    """The time limit of a session with --then commands: THEN_LIMIT, or the
    seconds that TIME_LIMIT_VARIABLE gives."""
    text = os.environ.get(TIME_LIMIT_VARIABLE)
    if text is None:
        return THEN_LIMIT
    try:
        limit = float(text)
    except ValueError:
        limit = 0
    if limit <= 0:
        raise Refused(f"{TIME_LIMIT_VARIABLE}={text}: a session's time limit is a number of "
                      "seconds above 0")
    return int(limit) if limit == int(limit) else limit


def run_program(options, com_dir, helpers_dir, time_limit=None):
    """Runs the program in one session; returns what shown() does. A session
    with --then commands ends at `time_limit` seconds, else at then_limit()'s."""
    program = options.program
    helpers = helper_files(helpers_dir, *HELPERS)
    files = {f"{program}.COM": os.path.join(com_dir, f"{program}.COM"),
             record("KEYS.TXT"): options.keys,
             **{record(name): path for name, path in helpers.items()},
             **{name: path for name, path in helpers.items() if name in SESSION_FILES}}
    limit = (time_limit or then_limit()) if options.then else None
    with tempfile.TemporaryDirectory(prefix="dosmaint-dosrun-") as scratch:
        floppy = options.floppy and make_floppy(os.path.join(scratch, "floppy.img"),
                                                options.floppy)
        # The picture is taken in the scratch folder and kept only when it
        # was made: a failed run leaves the file as it was.
        shot = options.screenshot and os.path.join(scratch, "screen.png")
        session = Session(machine_of(options), files, floppy=floppy, window=options.window,
                          screenshot=shot, time_limit=limit,
                          announce=say_command if options.verbose else None)
        shown, result = run(options, session)
        if shot:
            if not os.path.isfile(shot):
                raise SessionFailed(f"no picture was made for {options.screenshot}", result)
            shutil.copyfile(shot, options.screenshot)
    return shown


def say_command(command):
    """--verbose: the emulator's command line, as it starts."""
    sys.stderr.write(f"dosrun: the emulator's command line: {shlex.join(command)}\n")
    sys.stderr.flush()


def batch_tail(options):
    """The program's parameters as a batch line gives them: a % doubled, or
    the batch would read it as a variable."""
    return " ".join(options.parameters).replace("%", "%%")


def then_file(number):
    return record(f"THEN{number}.TXT")


def run(options, session):
    """Runs the program with the helpers, then the --then commands, each on
    a cleared screen that SCRDUMP saves; returns (what shown() does, the
    session's Result)."""
    if options.cpu in OLD_CPUS:
        return old_cpu_run(options, session)
    program = options.program
    table = list(options.com) + [0] * (4 - len(options.com))
    # The PC's own power-on bits, with the ports --com lists.
    equipment = emulators.get(options.emulator).power_on_equipment(len(options.com))
    tail = batch_tail(options)
    # A picture shows the program's text as DOS writes it on the screen: its
    # standard output stays there, and only the exit code goes to a file.
    # RUNPROG tells the exit code exactly, where its own line can carry the
    # program's; else the batch starts the program, as the prompt would.
    on_screen = bool(options.screenshot)
    direct = not through_runner(options)
    out = None if on_screen else record("OUT.TXT")
    exit_to = record("EXIT.TXT") if direct else None
    drive = [record("DRIVE.TXT")] if program == "HEADSWP" else []
    session.add(record("BDASET ") + " ".join(f"{w:X}" for w in table) + f" {equipment:X}",
                record("VIDSET 3 0 0"), record(f"BDADUMP > {record('BEFORE.TXT')}"),
                *[record(f"BIOSDISK P 00 > {name}") for name in drive],
                *run_lines(program, tail, out, stdin=record("KEYS.TXT"), direct=direct,
                           exit_to=exit_to, runner_folder=RECORDS),
                record(f"SCRDUMP > {record('SCREEN.TXT')}"),
                record(f"BDADUMP > {record('AFTER.TXT')}"))
    add_then(options, session, record("VIDSET 3 0 0"), "SCRDUMP > {}")
    result = run_session(session)
    written = [record("BEFORE.TXT"), *drive, out or exit_to, record("SCREEN.TXT"),
               record("AFTER.TXT")]
    if out and exit_to:
        written.insert(written.index(out) + 1, exit_to)
    check_written(options, result, written)
    # The helpers' records first: a helper that cannot run on this PC says
    # so in its record, and RUNPROG's would then only seem to be missing.
    dumps = [helper_record(options, result, name, parse) for name, parse in (
        (record("BEFORE.TXT"), BdaDump.parse), (record("AFTER.TXT"), BdaDump.parse),
        (record("SCREEN.TXT"), Screen.parse))]
    run_record = read_run(options, result, written, out, exit_to)
    text, exit_code, cursor = shown(options, *dumps, run_record,
                                    result.files.get(record("DRIVE.TXT")))
    text += then_text(options, result) + uart_text(options, result) + head_text(options, result)
    check_then_ended(options, result, text)
    return (text, exit_code, cursor), result


def add_then(options, session, clear, save):
    """The --then commands, each on a screen that the batch line `clear`
    clears, then saved by the helper line `save` with its record's name in
    its {}; with --window, a PAUSE at the end. A command runs as typed at
    the prompt: a % doubled in the batch."""
    for number, command in enumerate(options.then, 1):
        session.add(clear, command.replace("%", "%%"), record(save.format(then_file(number))))
    if options.window:
        session.add("PAUSE")


def old_cpu_run(options, session):
    """run() on an 8086 or 286 (see OLD_CPUS): the program started from the
    batch between MEMSAVEs of the data area, its screen saved after it, and
    each --then command's screen so too."""
    out = None if options.screenshot else record("OUT.TXT")
    exit_to = record("EXIT.TXT")
    session.add(record("SETMODE 3 0 0"), record(f"MEMSAVE {record('BEFORE.BIN')} {BDA_MEMORY}"),
                *run_lines(options.program, batch_tail(options), out, stdin=record("KEYS.TXT"),
                           direct=True, exit_to=exit_to),
                record(f"MEMSAVE {record('SCREEN.BIN')} {SCREEN_MEMORY}"),
                record(f"MEMSAVE {record('AFTER.BIN')} {BDA_MEMORY}"))
    add_then(options, session, record("SETMODE 3 0 0"), f"MEMSAVE {{}} {SCREEN_MEMORY}")
    result = run_session(session)
    written = [record("BEFORE.BIN"), *([out] if out else []), exit_to, record("SCREEN.BIN"),
               record("AFTER.BIN")]
    run_record = read_run(options, result, written, out, exit_to)
    text, exit_code, cursor = shown(
        options, BdaDump.from_memory(result.files[record("BEFORE.BIN")]),
        BdaDump.from_memory(result.files[record("AFTER.BIN")]),
        Screen.from_memory(result.files[record("SCREEN.BIN")]), run_record)
    text += then_text(options, result, Screen.from_memory)
    check_then_ended(options, result, text)
    return (text, exit_code, cursor), result


def check_then_ended(options, result, text):
    """SessionFailed, with what was shown, where a --then command did not
    end or its record was lost."""
    hung = [n for n, c in enumerate(options.then, 1) if then_file(n) not in result.files]
    if hung and any(then_file(n) in result.files for n in range(hung[0], len(options.then) + 1)):
        raise SessionFailed(f"the session's record {then_file(hung[0])} of the command "
                            f"{options.then[hung[0] - 1]} is missing, though the batch went on "
                            "past it (a --then command may have deleted it)", result,
                            [then_file(n) for n in hung], shown=text)
    if hung:
        raise SessionFailed(f"the command {options.then[hung[0] - 1]} did not end (DOS may be "
                            "asking Abort, Retry, Fail at a device error)", result, shown=text)


def check_written(options, result, written):
    """SessionFailed when the session did not write each file of `written`
    (in the order the batch writes them): where a later one is there, the
    record was lost after it was written, and the account names it."""
    missing = [n for n in written if n not in result.files]
    if not missing:
        return
    later = [n for n in written[written.index(missing[0]) + 1:] if n in result.files]
    if later:
        raise SessionFailed(f"the session's record {_or(missing)} is missing, though the batch "
                            f"went on past it and wrote {later[-1]} (a --then command may have "
                            "deleted it)", result, missing)
    raise SessionFailed(f"the emulated PC did not run {options.program} to its end", result,
                        missing)


def helper_record(options, result, name, parse):
    """What a helper wrote in `name`, parsed; SessionFailed, with its words,
    where it is not the helper's record (a helper that could not run says
    why in its place)."""
    try:
        return parse(result.files[name])
    except (ValueError, UnicodeDecodeError):
        said = result.files[name][:120].decode("cp437").strip()
        raise SessionFailed(f"a helper of the session could not make its record {name}, it "
                            f"wrote {said!r}", result) from None


def then_text(options, result, parse=Screen.parse):
    """Each --then command at the prompt, then its screen: as SCRDUMP saved
    it (MEMSAVE, with `parse` Screen.from_memory), or as the back end saw it
    when it stopped the session there."""
    prompt = emulators.get(options.emulator).session_drive + ":\\>"
    text = ""
    for number, command in enumerate(options.then, 1):
        text += f"{prompt}{command}\n"
        data = result.files.get(then_file(number))
        if data is not None:
            text += helper_record(options, result, then_file(number), parse).text()
            continue
        if any(then_file(n) in result.files for n in range(number + 1, len(options.then) + 1)):
            text += (f"(its screen is not known: the session's record {then_file(number)} of it "
                     "was lost)\n")
            continue
        if result.last_screen is not None:
            text += result.last_screen.text()
            text += f"(the screen when the session was stopped: {command} had not ended)\n"
        else:
            text += f"(the screen when the session ended is not known: {command} had not ended)\n"
        break
    return text


def received_text(data):
    """A UART's bytes as text: code page 437, controls as --keys writes them."""
    if not data:
        return "nothing"
    escapes = {0x0D: "\\r", 0x0A: "\\n", 0x09: "\\t", 0x1B: "\\e", 0x5C: "\\\\"}
    return "".join(escapes.get(b) or (f"\\x{b:02X}" if b < 0x20 or b == 0x7F else
                                      bytes([b]).decode("cp437")) for b in data) + (
        f" ({len(data)} byte{'s' if len(data) > 1 else ''})")


def uart_text(options, result):
    return "".join(f"UART at {a:03X}h, not in the COM table at power-on, received: "
                   f"{received_text(result.received.get(a, b''))}\n" for a in options.uart)


def head_text(options, result):
    """For HEADSWP, where the back end sees it: the cylinders the floppy
    controller sent the head to, in the session."""
    stops = result.head_travel
    if options.program != "HEADSWP" or stops is None:
        return ""
    if not stops:
        return "Head: not moved (no SEEK or RECALIBRATE reached the floppy controller)\n"
    words = [str(c) for c in stops]
    listed = " ".join(words if len(words) <= HEAD_STOPS_SHOWN else
                      words[:HEAD_STOPS_SHOWN - 2] + ["..."] + words[-2:])
    last = stops[1] if len(stops) > 1 else 0
    if len(stops) % 2 == 0 and set(stops[::2]) == {0} and set(stops[1::2]) == {last} and last:
        passes = len(stops) // 2
        return f"Head: {listed} ({passes} pass{'es' if passes > 1 else ''} between cylinders 0 " \
            f"and {last})\n"
    return f"Head: {listed} ({len(stops)} stop{'s' if len(stops) > 1 else ''})\n"


def read_run(options, result, written, out, exit_to):
    """The program's record of a session (records.parse_run, from `out` and
    `exit_to`); SessionFailed when the session did not write every file of
    `written`, in the order the batch writes them."""
    check_written(options, result, written)
    try:
        return parse_run(result.files, out, exit_to)
    except ValueError:
        pass
    data = result.files[exit_to or out]
    if exit_to is None and data.rstrip().endswith(b"EXEC FAILED"):
        raise SessionFailed(f"DOS could not start {options.program}.COM (RUNPROG: EXEC FAILED)",
                            result)
    said = data[-80:].decode("cp437").strip()
    raise SessionFailed(f"the session's record {exit_to or out} holds no exit code (it ends "
                        f"{said!r})", result)


def shown(options, before, after, screen, run, drive_parameters=None):
    """(what to print, exit code, the cursor's (row, column) on the screen
    the program left) of a run; `drive_parameters` is what BIOSDISK P said
    of drive A:, where it could run."""
    program = options.program
    cursor = screen.cursor
    prompt = emulators.get(options.emulator).session_drive + ":\\>"
    command = " ".join([prompt + program] + options.parameters)
    text = transcript(screen, run.stdout)
    if program == "UARTSET":
        out = f"Before: {before.line()}\n{command}\n{text}After:  {after.line()}\n"
    else:
        floppy = FLOPPY_SIZES.get(options.floppy)
        drive = f"a {floppy} diskette" if floppy else "no diskette"
        bios = f"{drive_line(drive_parameters)}\n" if drive_parameters is not None else ""
        out = f"Drive A: {drive}\n{bios}{command}\n{text}"
    return out + f"Exit code: {run.exit_code}\n", run.exit_code, cursor


def failure_text(options, failure):
    """What dosrun says of a session that did not run the program to its end:
    how the emulator ended, its last lines; with --verbose the files the
    session did not write and the emulator's command line."""
    result = failure.result
    if result is None:
        return f"dosrun: {failure}\n"
    if result.timed_out:
        how = "the session hung and was stopped" + (f" ({result.ended})" if result.ended else "")
    else:
        how = f"the emulator ({options.emulator}) ended with {result.ended or 'no word of how'}"
    lines = [line for line in result.console.splitlines() if line.strip()][-LAST_LINES:]
    text = f"dosrun: {failure}: {how}\n"
    if lines:
        text += "dosrun: its last lines of output:\n" + "".join(f"    {line}\n" for line in lines)
    else:
        text += "dosrun: it printed nothing\n"
    if options.verbose and failure.missing:
        text += f"dosrun: the session did not write {_or(failure.missing)}\n"
    return text


class _Ipv6Server(http.server.ThreadingHTTPServer):
    address_family = socket.AF_INET6


def web_server(directory, address=DEFAULT_BIND, port=0):
    """A plain static server of `directory` on `address` and `port` (0: a
    free one); OSError when it cannot have them."""
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=directory)
    kind = _Ipv6Server if ":" in address else http.server.ThreadingHTTPServer
    return kind((address, port), handler)


def url(server):
    host, port = server.server_address[:2]
    return f"http://[{host}]:{port}/" if ":" in host else f"http://{host}:{port}/"


def serve_web(server):
    """Serves the page until Ctrl-C."""
    host, port = server.server_address[:2]
    where = f"at {url(server)}"
    if host in ("0.0.0.0", "::"):
        where += f", on every address of this machine (http://localhost:{port}/ from here)"
    print(f"The web page is {where} (Ctrl-C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


def purposes(options):
    """What the run needs, as purposes of tools/install-deps: the build's and
    the emulated PC's (named as its emulator), or the web page's."""
    return ["build", "web" if options.web else options.emulator]


def prepare_run(options):
    """Installs what the run or the web page needs (Purposes), where
    missing, and builds it in build/; returns (the programs' folder, the
    helpers')."""
    try:
        deps.ensure(purposes(options), "dosrun")
    except deps.Refused as e:
        raise NotInstalled(str(e)) from None
    build(BUILD, (WEB_TARGET,) if options.web else BUILD_TARGETS)
    return os.path.join(BUILD, "dos"), os.path.join(BUILD, "tests", "dos", "helpers")


def web(options, prepare):
    """--web: takes the address first, so that one it cannot have is refused
    before the build."""
    where = f"{options.bind} port {options.port}" if options.port else \
        f"{options.bind} (a free port)"
    try:
        server = web_server(WEB, options.bind, options.port)
    except OSError as e:
        sys.stderr.write(f"dosrun: cannot serve the web page on {where}: "
                         f"{e.strerror or e}\n")
        return FAILED
    with server:
        prepare(options)
        return serve_web(server)


def run_or_failure(options, dos, helpers, time_limit=None):
    """(standard output, exit status, standard error) of a run as main() gives
    them: the program's exit code, or DID_NOT_RUN with dosrun's account of a
    session that failed ("" when none did); `time_limit` as run_program's."""
    try:
        out, status, _ = run_program(options, dos, helpers, time_limit)
    except SessionFailed as e:
        return e.shown, DID_NOT_RUN, failure_text(options, e)
    return out, status, ""


def main(argv, prepare=prepare_run):
    """Returns the program's exit code, or one of dosrun's own (FAILED,
    DID_NOT_RUN, NOT_INSTALLED, INTERRUPTED) with the reason on standard
    error."""
    try:
        return run_main(argv, prepare)
    except KeyboardInterrupt:
        # Each back end has stopped its emulator on the way out.
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        sys.stderr.write("\ndosrun: interrupted (Ctrl-C); nothing of the run is left running\n")
        return INTERRUPTED


def display_refusal(display):
    """Why the X display `display` (as $DISPLAY names it) does not answer
    the set-up of a connection within DISPLAY_WAIT seconds, or None. Any
    answer will do, a refusal too: the emulator then says more."""
    m = re.fullmatch(r"(?:unix)?([^:/]*)(?:/unix)?:(\d+)(?:\.\d+)?", display)
    if not m:
        return None  # a form this look does not know: the emulator's own
    host, number = m.group(1), int(m.group(2))
    try:
        if host:
            connection = socket.create_connection((host, 6000 + number), DISPLAY_WAIT)
        else:
            connection = socket.socket(socket.AF_UNIX)
            connection.settimeout(DISPLAY_WAIT)
            path = f"/tmp/.X11-unix/X{number}"
            try:
                connection.connect(path)
            except OSError as e:
                try:  # Linux's abstract socket, where the file is gone
                    connection.connect("\0" + path)
                except OSError:
                    raise e from None
        with connection:
            connection.settimeout(DISPLAY_WAIT)
            # Connection set-up, little-endian, protocol 11.0, no authorisation.
            connection.sendall(b"l\0" + struct.pack("<HHHHxx", 11, 0, 0, 0))
            if not connection.recv(1):
                return f"the display {display} closed the connection without a word"
    except socket.timeout:
        return f"the display {display} does not answer (no word in {DISPLAY_WAIT} s)"
    except OSError as e:
        return f"the display {display} does not answer ({e.strerror or e})"
    return None


def run_main(argv, prepare):
    try:
        options = parse_command_line(argv)
    except Refused as e:
        sys.stderr.write(f"dosrun: {e}\n")
        return FAILED
    except UsageError as e:
        sys.stderr.write(f"dosrun: {e}\n{make_parser().format_usage()}")
        return FAILED
    refusal = options.screenshot and screenshot_refusal(options.screenshot)
    if refusal:
        sys.stderr.write(f"dosrun: {refusal}\n")
        return FAILED
    if options.window and not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
        sys.stderr.write("dosrun: no display for --window; running without a window\n")
        options.window = False
    refusal = options.window and not os.environ.get("WAYLAND_DISPLAY") and display_refusal(
        os.environ["DISPLAY"])
    if refusal:
        sys.stderr.write(f"dosrun: {refusal}; running without a window\n")
        options.window = False
    try:
        if options.web:
            return web(options, prepare)
        out, exit_code, said = run_or_failure(options, *prepare(options))
    except NotInstalled as e:
        sys.stderr.write(f"dosrun: {e}\n")
        return NOT_INSTALLED
    except (BuildFailed, NotPossible, Refused, freedos.Unusable) as e:
        sys.stderr.write(f"dosrun: {e}\n")
        return FAILED
    sys.stdout.write(out)
    if said:
        sys.stderr.write(said)
        return DID_NOT_RUN
    if exit_code is None:
        sys.stderr.write("dosrun: the program's exit code is not one the batch tells exactly\n")
        return FAILED
    if exit_code in (FAILED, DID_NOT_RUN, NOT_INSTALLED):
        sys.stderr.write(f"dosrun: {exit_code} is {options.program}'s own exit code, not "
                         "dosrun's (dosrun says what failed when it fails)\n")
    return exit_code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
