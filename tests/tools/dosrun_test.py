"""tools/dosrun: its own command line, what it prints for whole runs on
DOSBox (or with --emulator qemu, on QEMU: there also what DOS sends to a
UART that UARTSET registered, and HEADSWP's head travel; with --emulator
old-cpus, on DOSBox-X's 8086 and 286), byte for byte, and its exit status:
the program's exit code, or one of its own."""

import argparse
import contextlib
import dataclasses
import io
import os
import shutil
import re
import shlex
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request
import zlib
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass

import dosrun_cli
from dospc import EMULATORS, Result, dosbox, emulators, qemu
from dospc.paths import ROOT
from support.expected import transcript
from support.report import report_cases
from dospc.screens import Screen


@dataclass
class ParseCase:
    name: str
    argv: list
    parsed: tuple = None  # (program, parameters, com, floppy, keys, window); None: usage error
    refusal: tuple = ()   # words the usage error says


PARSE_CASES = [
    ParseCase("Defaults", ["UARTSET"], ("UARTSET", [], (0x3F8, 0x2F8), 1440, b"\r\r", False)),
    ParseCase("ProgramInAnyCase", ["uartSet.com", "COM3"],
              ("UARTSET", ["COM3"], (0x3F8, 0x2F8), 1440, b"\r\r", False)),
    ParseCase("OptionsAfterProgramGoToIt", ["HEADSWP", "--floppy", "360", "/P1"],
              ("HEADSWP", ["--floppy", "360", "/P1"], (0x3F8, 0x2F8), 1440, b"\r\r", False)),
    ParseCase("EveryOption", ["--com=3e8,2F8", "--floppy", "NONE", "--keys", r"a\r\x1B\\\e\t\n",
                              "--window", "headswp", "A:"],
              ("HEADSWP", ["A:"], (0x3E8, 0x2F8), None, b"a\r\x1b\\\x1b\t\n", True)),
    ParseCase("NoSerialPorts", ["--com", "None", "UARTSET"],
              ("UARTSET", [], (), 1440, b"\r\r", False)),
    ParseCase("FourSerialPorts", ["--com", "3F8,2F8,3E8,2E8", "UARTSET"],
              ("UARTSET", [], (0x3F8, 0x2F8, 0x3E8, 0x2E8), 1440, b"\r\r", False)),
    ParseCase("NoKeys", ["--keys", "", "HEADSWP"],
              ("HEADSWP", [], (0x3F8, 0x2F8), 1440, b"", False)),
    ParseCase("UnknownOption", ["--bogus", "UARTSET"]),
    ParseCase("NoProgram", ["--floppy", "360"]),
    ParseCase("UnknownProgram", ["FORMAT", "A:"]),
    ParseCase("FiveSerialPorts", ["--com", "3F8,2F8,3E8,2E8,2F0", "UARTSET"]),
    ParseCase("SerialPortNotHex", ["--com", "3G8", "UARTSET"]),
    ParseCase("SerialPortTooLong", ["--com", "103F8", "UARTSET"]),
    ParseCase("FloppySize", ["--floppy", "100", "HEADSWP"]),
    ParseCase("OptionWithoutValue", ["--keys"]),
    # The escape as it was typed, one backslash.
    ParseCase("UnknownKeyEscape", ["--keys", r"\q", "HEADSWP"],
              refusal=(r"escape \q in \q", "--keys")),
    ParseCase("KeyEscapeNotHexadecimal", ["--keys", r"a\xZZ", "HEADSWP"],
              refusal=("'ZZ'", "not hexadecimal", r"a\xZZ", "--keys")),
    ParseCase("KeyEscapeOneDigit", ["--keys", r"\x4", "HEADSWP"],
              refusal=("'4'", "not hexadecimal")),
    ParseCase("KeyEscapeAtTheEnd", ["--keys", r"a\x", "HEADSWP"], refusal=(r"\x ends a\x",)),
    # DOS reads its standard input in code page 437; what is not there is
    # refused in words, not as a Python codec's.
    ParseCase("KeyNotInTheCodePage", ["--keys", "\u20ac", "HEADSWP"],
              refusal=("--keys", "'\u20ac'", "code page 437", r"\xHH")),
    ParseCase("KeyBytesByEscape", ["--keys", r"\xEE\x80", "HEADSWP"],
              ("HEADSWP", [], (0x3F8, 0x2F8), 1440, b"\xee\x80", False)),
    ParseCase("RedirectionInParameter", ["UARTSET", "COM3", ">X"]),
    # A parameter goes to the program as its bytes in code page 437; what is
    # not there is refused, by name.
    ParseCase("ParameterInTheCodePage", ["UARTSET", "COM3", "\u00c4\u00d6\u00a2"],
              ("UARTSET", ["COM3", "\u00c4\u00d6\u00a2"], (0x3F8, 0x2F8), 1440, b"\r\r", False)),
    ParseCase("ParameterNotInTheCodePage", ["HEADSWP", "A:", "/P\u20ac"],
              refusal=("'\u20ac'", "U+20AC", "'/P\u20ac'", "code page 437")),
    ParseCase("ComAddressTwice", ["--com", "3F8,2F8,3f8", "UARTSET"],
              refusal=("3F8 twice", "3F8,2F8,3f8")),
    # 0 is an empty entry, as often as the table has one.
    ParseCase("ComEmptyEntries", ["--com", "0,2F8,0", "UARTSET"],
              ("UARTSET", [], (0, 0x2F8, 0), 1440, b"\r\r", False)),
]


@dataclass
class OptionCase:
    name: str
    argv: list
    parsed: dict = None  # option -> value; None: usage error
    refusal: tuple = ()  # words the usage error says


Q, X = ["--emulator", "qemu"], ["--emulator", "dosbox-x"]
OPTION_CASES = [
    OptionCase("NoUartsOrCommandsByDefault", ["UARTSET"], {"uart": [], "then": []}),
    OptionCase("UartsAndCommandsRepeated",
               Q + ["--uart", "3e8", "--then", "ECHO HELLO>COM3", "--uart", "2E0", "--then",
                    "DIR A:", "UARTSET", "COM3", "3E8"],
               {"uart": [0x3E8, 0x2E0], "then": ["ECHO HELLO>COM3", "DIR A:"],
                "parameters": ["COM3", "3E8"]}),
    OptionCase("UartNotHexadecimal", Q + ["--uart", "3G8", "UARTSET"], refusal=("'3G8'",)),
    OptionCase("UartTheTableLists", Q + ["--com", "3F8,2F8,3E8", "--uart", "3E8", "UARTSET"],
               refusal=("--uart 3E8", "--com lists it")),
    OptionCase("UartTwice", Q + ["--uart", "3E8", "--uart", "3e8", "UARTSET"],
               refusal=("one UART at 3E8h already",)),
    OptionCase("UartOffItsEightPorts", Q + ["--uart", "3EC", "UARTSET"],
               refusal=("multiple of 8", "3ECh")),
    OptionCase("UartAmongTheMainboardsPorts", Q + ["--uart", "F0", "UARTSET"],
               refusal=("multiple of 8 from 100h to 3F8h",)),
    # DOSBox's DOS writes COMn through its own serial ports, whatever the
    # table says: UARTSET's effect cannot be seen there.
    *(OptionCase(f"NoUnlistedUartOn{name}", ["--emulator", emulator, "--uart", "3E8", "UARTSET"],
                 refusal=("not possible on this emulator", "COM table"))
      for name, emulator in (("DosBox", "dosbox"), ("DosBoxX", "dosbox-x"))),
    OptionCase("CommandsOnEveryEmulator", ["--then", "VER", "HEADSWP"], {"then": ["VER"]}),
    OptionCase("EmptyCommand", ["--then", " ", "UARTSET"], refusal=("--then", "one DOS command")),
    OptionCase("CommandOfTwoLines", ["--then", "VER\nDIR", "UARTSET"], refusal=("one line",)),
    OptionCase("CommandNotInTheCodePage", ["--then", "ECHO \u2192", "UARTSET"],
               refusal=("'\u2192'", "--then", "code page 437")),
    OptionCase("ScreenshotNotAPng", X + ["--screenshot", "x.jpg", "UARTSET"],
               refusal=("--screenshot", "'x.jpg'", "PNG")),
    OptionCase("ScreenshotPngInCapitals", X + ["--screenshot", "X.PNG", "UARTSET"],
               {"screenshot": "X.PNG"}),
    # The refusal names the whole table, the address off the UARTs as well.
    OptionCase("TableOffTheUartsOnQemu", Q + ["--com", "3E8,2E0", "UARTSET"],
               refusal=("--com 3E8,2E0", "2E0 is not at a standard address", "3F8")),
    # Below the 80386 nothing can write the table: it is the BIOS's, each
    # UART in its own slot, and only --com in that order is possible.
    OptionCase("OldCpuTakesTheBiosTable", X + ["--cpu", "286", "--com", "3F8,0,3E8", "UARTSET"],
               {"cpu": "286", "com": (0x3F8, 0, 0x3E8)}),
    OptionCase("OldCpuRefusesAnotherTable", X + ["--cpu", "286", "--com", "2F8", "UARTSET"],
               refusal=("--com 2F8: on an 8086 or 286", "2F8 cannot be where --com puts it")),
]


def check_option(case):
    try:
        o = dosrun_cli.parse_command_line(case.argv)
    except dosrun_cli.UsageError as e:
        if case.parsed is not None:
            return [f"usage error {e}"]
        unsaid = [w for w in case.refusal if w not in str(e)]
        return [f"refused with {str(e)!r}, which does not say {unsaid}"] if unsaid else []
    if case.parsed is None:
        return [f"parsed, expected a usage error saying {case.refusal}"]
    got = {name: getattr(o, name) for name in case.parsed}
    return [] if got == case.parsed else [f"parsed as {got}, expected {case.parsed}"]


@dataclass
class EmulatorCase:
    name: str
    argv: list
    parsed: tuple = None  # (emulator, cpu, machine, screenshot); None: usage error
    refusal: tuple = ()   # words the usage error says


EMULATOR_FIELDS = ("emulator", "cpu", "machine", "screenshot")
EMULATOR_CASES = [
    EmulatorCase("DosBoxByDefault", ["UARTSET"], ("dosbox", None, None, None)),
    EmulatorCase("DosBoxXOptions", X + ["--cpu", "8086", "--machine", "mda", "--screenshot",
                                        "s.png", "UARTSET"], ("dosbox-x", "8086", "mda", "s.png")),
    EmulatorCase("Qemu", ["--emulator", "qemu", "UARTSET"], ("qemu", None, None, None)),
    EmulatorCase("QemuPentium", ["--emulator", "qemu", "--cpu", "pentium", "UARTSET"],
                 ("qemu", "pentium", None, None)),
    EmulatorCase("NoOldCpuOnQemu", ["--emulator", "qemu", "--cpu", "286", "UARTSET"]),
    EmulatorCase("EmulatorNamesInSmallLetters", ["--emulator", "QEMU", "UARTSET"]),
    EmulatorCase("UnknownEmulator", ["--emulator", "bochs", "UARTSET"]),
    EmulatorCase("No486OnDosBox", ["--cpu", "486", "UARTSET"]),
    EmulatorCase("CgaOnDosBox", ["--machine", "cga", "UARTSET"], ("dosbox", None, "cga", None)),
    EmulatorCase("NoMdaOnDosBox", ["--machine", "mda", "UARTSET"]),
    EmulatorCase("NoHerculesOnQemu", ["--emulator", "qemu", "--machine", "hercules", "UARTSET"]),
    # QEMU's card by QEMU's name for it (-vga std), not by DOSBox's.
    EmulatorCase("QemuStandardVga", ["--emulator", "qemu", "--machine", "std", "UARTSET"],
                 ("qemu", None, "std", None)),
    EmulatorCase("NoSvgaS3OnQemu", ["--emulator", "qemu", "--machine", "svga_s3", "UARTSET"],
                 refusal=("svga_s3", "it has std")),
    EmulatorCase("ScreenshotNeedsDosBoxX", ["--screenshot", "s.png", "UARTSET"]),
    EmulatorCase("UnknownCpu", X + ["--cpu", "80186", "UARTSET"]),
    EmulatorCase("UnknownMachine", X + ["--machine", "vga", "UARTSET"]),
    EmulatorCase("NoWindowOnDosBoxX", X + ["--window", "UARTSET"]),
    EmulatorCase("UartsWithAGapOnQemu", ["--emulator", "qemu", "--com", "2F8", "UARTSET"],
                 refusal=("2F8h", "COM1 at 3F8h first, with no gap")),
    # The COM table is the list as given, in any order, off the UARTs too;
    # the UARTs are those at the standard addresses it names.
    EmulatorCase("UartsInAnyOrderOnQemu", ["--emulator", "qemu", "--com", "2F8,3F8", "UARTSET"],
                 ("qemu", None, None, None)),
    EmulatorCase("AddressOffTheUartsOnQemu", ["--emulator", "qemu", "--com", "123", "UARTSET"],
                 ("qemu", None, None, None)),
    EmulatorCase("UartsWithAGapOnDosBox", ["--com", "2F8", "UARTSET"],
                 ("dosbox", None, None, None)),
    EmulatorCase("OldCpuWithStandardUarts", X + ["--cpu", "8086", "--com", "3F8,2F8,3E8",
                                                 "UARTSET"], ("dosbox-x", "8086", None, None)),
]


def record_cases():
    """Each processor and video card any emulator has, asked of each
    emulator: taken where its record has it, refused elsewhere."""
    cpus = dict.fromkeys(c for e in EMULATORS.values() for c in e.cpus)
    videos = dict.fromkeys(v for e in EMULATORS.values() for v in e.videos)
    cases = []
    for name, e in EMULATORS.items():
        for option, values, has in (("cpu", cpus, e.cpus), ("machine", videos, e.videos)):
            for value in values:
                parsed = (name, value if option == "cpu" else None,
                          value if option == "machine" else None, None)
                cases.append(EmulatorCase(
                    f"{name}.{option}.{value}", ["--emulator", name, f"--{option}", value,
                                                 "UARTSET"], parsed if value in has else None))
    return cases


def check_parse(case, fields=("program", "parameters", "com", "floppy", "keys", "window")):
    try:
        o = dosrun_cli.parse_command_line(case.argv)
    except dosrun_cli.UsageError as e:
        if case.parsed is not None:
            return [f"usage error {e}"]
        unsaid = [w for w in case.refusal if w not in str(e)]
        return [f"refused with {str(e)!r}, which does not say {unsaid}"] if unsaid else []
    got = tuple(getattr(o, field) for field in fields)
    if case.parsed is None:
        return [f"parsed as {got}, expected a usage error"]
    return [] if got == case.parsed else [f"parsed as {got}, expected {case.parsed}"]


@dataclass
class WebParseCase:
    name: str
    argv: list
    program: str = None  # with web False; web and program both None: usage error
    web: bool = None
    served: tuple = ("127.0.0.1", 0)  # (--bind, --port); 0: a free port
    refusal: tuple = ()  # words the usage error says


WEB_PARSE_CASES = [
    WebParseCase("WebWithoutProgram", ["--web"], None, True),
    WebParseCase("WebWithProgram", ["--web", "UARTSET"]),
    WebParseCase("NeitherProgramNorWeb", []),
    WebParseCase("WebAfterProgramGoesToIt", ["HEADSWP", "--web"], "HEADSWP", False),
    WebParseCase("WebOnAPortOfEveryAddress", ["--web", "--port", "8080", "--bind", "0.0.0.0"],
                 None, True, ("0.0.0.0", 8080)),
    WebParseCase("WebOnIpv6Loopback", ["--bind", "::1", "--web"], None, True, ("::1", 0)),
    WebParseCase("PortAboveTheLast", ["--web", "--port", "65536"],
                 refusal=("--port", "65536", "0 to 65535")),
    WebParseCase("PortNotANumber", ["--web", "--port", "http"], refusal=("--port", "'http'")),
    WebParseCase("PortWithoutWeb", ["--port", "8080", "UARTSET"], refusal=("--port", "--web")),
    WebParseCase("BindWithoutWeb", ["--bind", "0.0.0.0", "HEADSWP"], refusal=("--bind", "--web")),
]


def check_web_parse(case):
    try:
        o = dosrun_cli.parse_command_line(case.argv)
    except dosrun_cli.UsageError as e:
        if case.web is not None:
            return [f"usage error {e}"]
        unsaid = [w for w in case.refusal if w not in str(e)]
        return [f"refused with {str(e)!r}, which does not say {unsaid}"] if unsaid else []
    if case.web is None:
        return [f"parsed, expected a usage error saying {case.refusal}"]
    got = (o.program, o.web) + ((getattr(o, "bind", None), getattr(o, "port", None)) if o.web
                                else case.served)
    return [] if got == (case.program, case.web) + case.served else [f"parsed as {got}"]


def check_web_server():
    """--web's server: the folder's files on 127.0.0.1 (its default address),
    a 404 for others."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write("<p>page</p>")
        with dosrun_cli.web_server(folder) as server:
            threading.Thread(target=server.serve_forever, daemon=True).start()
            host, port = server.server_address[:2]
            base = f"http://127.0.0.1:{port}/"
            try:
                page = urllib.request.urlopen(base, timeout=10).read()
                try:
                    urllib.request.urlopen(base + "missing.js", timeout=10)
                    missing = 200
                except urllib.error.HTTPError as e:
                    missing = e.code
            finally:
                server.shutdown()
    got = (host, page, missing)
    return [] if got == ("127.0.0.1", b"<p>page</p>", 404) else [f"served {got}"]


def check_web_refused(argv, words):
    """--web refuses an address it cannot serve on with dosrun's own failure
    status and the reason, before anything is built."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = dosrun_cli.main(argv, no_build)
    said = err.getvalue()
    unsaid = [w for w in words if w not in said]
    if status != dosrun_cli.FAILED or unsaid or "build" in said:
        return [f"exit {status}, standard error {said!r}; expected {dosrun_cli.FAILED} "
                f"saying {words}"]
    return []


def check_web_port_in_use():
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        return check_web_refused(["--web", "--port", str(port)],
                                 (f"127.0.0.1 port {port}", "in use"))


# A documentation address (TEST-NET-1): no interface of this machine has it.
NOT_HERE = "192.0.2.1"


# The page served by tools/dosrun --web, with the build left out: a Python
# that runs dosrun's main with a folder of its own for build/dist/web.
SERVE_WEB = """import sys, dosrun_cli
dosrun_cli.WEB = sys.argv[1]
sys.exit(dosrun_cli.main(sys.argv[2:], prepare=lambda options: None))
"""


def check_web_serves(address):
    """tools/dosrun --web --bind ADDRESS --port 0: it says the address it
    serves on standard output, serves the folder there, and Ctrl-C ends it
    with status 0."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write("<p>page</p>")
        server = subprocess.Popen([sys.executable, "-c", SERVE_WEB, folder, "--web", "--bind",
                                   address, "--port", "0"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        try:
            said = server.stdout.readline()
            m = re.search(r"http://([\d.]+):(\d+)/", said)
            if not m or m.group(1) != address:
                return [f"said {said!r}, expected the address http://{address}:PORT/"]
            page = urllib.request.urlopen(m.group(0), timeout=10).read()
        finally:
            server.send_signal(signal.SIGINT)
            _, err = server.communicate(timeout=30)
    errors = [] if page == b"<p>page</p>" else [f"served {page!r}"]
    if server.returncode != 0:
        errors.append(f"Ctrl-C ended it with {server.returncode}: {err!r}")
    return errors


def check_usage_exit():
    """A usage error ends tools/dosrun with its own failure status and the
    usage on standard error, before anything is built."""
    done = subprocess.run([os.path.join(ROOT, "tools", "dosrun"), "--bogus", "UARTSET"],
                          capture_output=True, text=True, timeout=60, check=False)
    text = done.stderr
    if done.returncode != dosrun_cli.FAILED or done.stdout or not (
            text.startswith("dosrun: ") and "--bogus" in text.split("\n")[0]
            and "\nusage: tools/dosrun [-h]" in text):
        return [f"exit {done.returncode}, standard output {done.stdout!r}, "
                f"standard error {text!r}"]
    return []


@dataclass
class ExitCase:
    name: str
    argv: list
    status: int
    stderr: tuple = ()    # words standard error holds, the first in its first line; (): nothing
    patch: tuple = ()     # (module, name, value) set for the run
    unsaid: tuple = ()    # words standard error must not hold
    printed: str = None   # the end of standard output; None: "Exit code: STATUS" below 125


def hung(session):
    return Result({}, timed_out=True)


def no_build(options):
    raise dosrun_cli.BuildFailed("the build failed (log: build/dosrun-build.log)")


def how_it_ended(console, ended, command):
    """A session that wrote nothing: the emulator ended as `ended` says,
    having printed `console`, run by `command`."""
    def run(session):
        session.starting(command)
        result = Result({}, console=console)
        result.ended, result.command = ended, command
        return result
    return run


# What the helpers would have written of a run of UARTSET's usage text on a
# blank screen that ended with `code` (RUNPROG's record).
def ending_with(code):
    bda = b"COM 03F8 02F8 0000 0000 EQ D4 1B F000:FF53 23 F000:FF53 KB 001E 001E\r\n"
    screen = b"MODE 03 COLUMNS 50 ROWS 19 CURSOR 00 00\r\n" + b"0720" * 80 * 25
    files = {dosrun_cli.record(name): data for name, data in (
        ("BEFORE.TXT", bda), ("AFTER.TXT", bda), ("OUT.TXT", b"EXIT %02X\r\n" % code),
        ("SCREEN.TXT", screen.replace(b"0720" * 80, b"0720" * 80 + b"\r\n")))}
    return lambda session: Result(files)


def stopped_in_then(session):
    """A run of UARTSET's usage text whose --then command never ended: the
    back end stopped the session and saw the screen then."""
    result = ending_with(0)(session)
    screen = Screen.blank(3, 80, 25)
    screen.cells[0][:len(ABORT)] = [(ord(c), 0x07) for c in ABORT]
    return Result(result.files, timed_out=True, ended="stopped at its time limit of 20 s",
                  last_screen=screen)


ABORT = "(A)bort, (I)gnore, (R)etry, (F)ail?"


def losing(name):
    """A run of UARTSET's usage text and of each --then command on a blank
    screen, with the record `name` lost after the batch wrote it."""
    def run(session):
        files = dict(ending_with(0)(session).files)
        screen = files[dosrun_cli.record("SCREEN.TXT")]
        files.update({line.split("> ")[1]: screen for line in session.lines
                      if "\\THEN" in line})
        del files[name]
        return Result(files)
    return run


def overwriting(name, data):
    def run(session):
        return Result(dict(ending_with(0)(session).files, **{name: data}))
    return run


def helper_refusing(session):
    files = dict(ending_with(0)(session).files,
                 **{dosrun_cli.record("BEFORE.TXT"): b"Not enough memory\r\n"})
    return Result(files)


def dropping_the_screenshot(session):
    """The session run as asked, but with no picture taken."""
    return emulators.run(dataclasses.replace(session, screenshot=None))


# An emulator that prints a line and dies of a signal.
CRASHING_DOSBOX = """#!/bin/sh
echo "fake DOSBox: starting"
echo "fake DOSBox: giving up"
kill -SEGV $$
"""

SCRATCH = tempfile.mkdtemp(prefix="dosmaint-dosrun-test-")
SHOT = os.path.join(SCRATCH, "screen.png")
NO_FOLDER = os.path.join(SCRATCH, "absent", "screen.png")
FOLDER_SHOT = os.path.join(SCRATCH, "folder.png")
os.makedirs(FOLDER_SHOT)
with open(os.path.join(SCRATCH, "dosbox"), "w") as f:
    f.write(CRASHING_DOSBOX)
os.chmod(os.path.join(SCRATCH, "dosbox"), 0o755)
SESSION_LOG = "DOSBox version 0.74\nCONFIG: Loading primary settings\nExit to error: no VGA\n"

# The program's exit code passes through; dosrun's own failures have codes
# no program here ends with, and each says what failed.
EXIT_CASES = [
    ExitCase("Com3Added", ["UARTSET", "COM3", "3E8"], 0),
    ExitCase("InvalidPort", ["UARTSET", "COM5", "3E8"], 2),
    ExitCase("Com2Missing", ["--com", "3F8", "UARTSET", "COM3", "3E8"], 3),
    ExitCase("HeadswpNoDiskette", ["--floppy", "none", "HEADSWP", "A:"], 1),
    ExitCase("BadOption", ["--floppy", "300", "UARTSET"], dosrun_cli.FAILED, ("300",)),
    ExitCase("RefusedMachine", ["--emulator", "qemu", "--cpu", "286", "UARTSET"],
             dosrun_cli.FAILED, ("not possible on this emulator",)),
    ExitCase("BuildFailed", ["UARTSET"], dosrun_cli.FAILED, ("the build failed",),
             ("prepare", None, no_build)),
    ExitCase("EmulatorMissing", ["--emulator", "qemu", "UARTSET"], dosrun_cli.NOT_INSTALLED,
             ("qemu-system-i386-absent is not installed",),
             (qemu, "QEMU", "qemu-system-i386-absent")),
    # A picture that cannot be written is refused before anything is built.
    ExitCase("ScreenshotIntoNoFolder", X + ["--screenshot", NO_FOLDER, "UARTSET"],
             dosrun_cli.FAILED, (NO_FOLDER, "does not exist"), ("prepare", None, no_build)),
    ExitCase("ScreenshotOntoAFolder", X + ["--screenshot", FOLDER_SHOT, "UARTSET"],
             dosrun_cli.FAILED, (FOLDER_SHOT, "is a folder"), ("prepare", None, no_build)),
    ExitCase("ScreenshotNotMade", X + ["--screenshot", SHOT, "UARTSET"], dosrun_cli.DID_NOT_RUN,
             ("no picture", SHOT), (dosrun_cli, "run_session", dropping_the_screenshot),
             printed=""),
    # The emulated PC did not run the program to its end: how the emulator
    # ended and its last lines; with --verbose the session's files and the
    # emulator's command line too.
    ExitCase("SessionHung", ["UARTSET", "COM3", "3E8"], dosrun_cli.DID_NOT_RUN,
             ("the session hung",), (dosrun_cli, "run_session", hung)),
    ExitCase("SessionEnded", ["UARTSET"], dosrun_cli.DID_NOT_RUN,
             ("did not run UARTSET to its end", "exit status 0", "Exit to error: no VGA"),
             (dosrun_cli, "run_session",
              how_it_ended(SESSION_LOG, "exit status 0", ["dosbox", "-conf", "x.conf"])),
             unsaid=("BEFORE.TXT", "x.conf")),
    # --verbose says the command line first, as the emulator starts.
    ExitCase("SessionEndedVerbose", ["--verbose", "UARTSET"], dosrun_cli.DID_NOT_RUN,
             ("the emulator's command line: dosbox -conf x.conf",
              "did not run UARTSET to its end", "exit status 0", "Exit to error: no VGA",
              "BEFORE.TXT", "SCREEN.TXT"),
             (dosrun_cli, "run_session",
              how_it_ended(SESSION_LOG, "exit status 0", ["dosbox", "-conf", "x.conf"]))),
    ExitCase("EmulatorKilledBySignal", ["--verbose", "UARTSET"], dosrun_cli.DID_NOT_RUN,
             (os.path.join(SCRATCH, "dosbox") + " -conf ", "did not run UARTSET to its end",
              "signal 11 (SIGSEGV)", "fake DOSBox: giving up"),
             (dosbox, "DOSBOX", os.path.join(SCRATCH, "dosbox"))),
    # A --then command that never ended: what it showed, and dosrun's own
    # failure status with why.
    ExitCase("CommandStopped", ["--then", "ECHO HI>COM3", "UARTSET"], dosrun_cli.DID_NOT_RUN,
             ("the command ECHO HI>COM3 did not end", "Abort, Retry, Fail",
              "stopped at its time limit"), (dosrun_cli, "run_session", stopped_in_then),
             printed=f"Exit code: 0\nC:\\>ECHO HI>COM3\n{ABORT}\n(the screen when the session "
             "was stopped: ECHO HI>COM3 had not ended)\n"),
    # A run refused: the reason alone, the usage text follows usage errors only.
    ExitCase("ParameterOutsideTheCodePage", ["UARTSET", "COM3", "\u00c4\u20ac"],
             dosrun_cli.FAILED, ("'\u20ac'",), ("prepare", None, no_build), unsaid=("usage:",)),
    ExitCase("MachineRefusedWithoutUsage", Q + ["--cpu", "8086", "UARTSET"], dosrun_cli.FAILED,
             ("not possible on this emulator",), ("prepare", None, no_build),
             unsaid=("usage:",)),
    ExitCase("UsageErrorWithUsage", ["--keys", r"\xZZ", "UARTSET"], dosrun_cli.FAILED,
             ("'ZZ'", "not hexadecimal", "usage: tools/dosrun"), ("prepare", None, no_build)),
    # What the PC's shell cannot hand the program is refused before the
    # run, with the limit: FreeCOM takes one character less than DOSBox.
    ExitCase("ParametersLongerThanFreeCom", Q + ["UARTSET", "A" * 125], dosrun_cli.FAILED,
             ("125 characters long", "at most 124 characters"), ("prepare", None, no_build),
             unsaid=("usage:",)),
    ExitCase("ParametersLongerThanDosBox", ["UARTSET", "COM3", "A" * 121], dosrun_cli.FAILED,
             ("126 characters long", "at most 125 characters"), ("prepare", None, no_build)),
    # A record lost after it was written (a --then command can reach the
    # records' folder): the account names it.
    ExitCase("RecordLost", ["--then", "VER", "UARTSET"], dosrun_cli.DID_NOT_RUN,
             ("record ~DOSRUN\\OUT.TXT is missing", "went on past it"),
             (dosrun_cli, "run_session", losing(dosrun_cli.record("OUT.TXT"))), printed="",
             unsaid=("could not start", "did not run")),
    ExitCase("CommandsRecordLost", ["--then", "VER", "--then", "VOL", "UARTSET"],
             dosrun_cli.DID_NOT_RUN, ("record ~DOSRUN\\THEN1.TXT of the command VER is missing",),
             (dosrun_cli, "run_session", losing(dosrun_cli.record("THEN1.TXT"))),
             unsaid=("did not end",), printed="Exit code: 0\nC:\\>VER\n(its screen is not "
             "known: the session's record ~DOSRUN\\THEN1.TXT of it was lost)\nC:\\>VOL\n"),
    ExitCase("ExitLineMissing", ["UARTSET"], dosrun_cli.DID_NOT_RUN,
             ("record ~DOSRUN\\OUT.TXT holds no exit code", "hi"),
             (dosrun_cli, "run_session", overwriting(dosrun_cli.record("OUT.TXT"), b"hi\r\n")),
             printed="", unsaid=("could not start",)),
    ExitCase("ExecFailed", ["UARTSET"], dosrun_cli.DID_NOT_RUN, ("DOS could not start",),
             (dosrun_cli, "run_session",
              overwriting(dosrun_cli.record("OUT.TXT"), b"EXEC FAILED\r\n")), printed=""),
    # A helper that cannot run on the PC says so in its record's place.
    ExitCase("HelperRefused", ["UARTSET"], dosrun_cli.DID_NOT_RUN,
             ("could not make its record ~DOSRUN\\BEFORE.TXT", "Not enough memory"),
             (dosrun_cli, "run_session", helper_refusing), printed=""),
    # The program's own code among dosrun's: it passes, and dosrun says whose it is.
    *(ExitCase(f"ProgramEndsWith{code}", ["UARTSET"], code,
               (f"{code} is UARTSET's own exit code",),
               (dosrun_cli, "run_session", ending_with(code)), printed=f"Exit code: {code}\n")
      for code in (dosrun_cli.FAILED, dosrun_cli.DID_NOT_RUN, dosrun_cli.NOT_INSTALLED)),
]


def check_exit(case, dos, helpers):
    """dosrun's exit status, what it says on standard error, and the end of
    what it prints."""
    prepare = lambda options: (dos, helpers)  # noqa: E731 (built by CTest already)
    module, name, value = case.patch or (None, None, None)
    if module == "prepare":
        prepare = value
    elif module:
        saved = getattr(module, name, None)
        setattr(module, name, value)
    out, err = io.StringIO(), io.StringIO()
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = dosrun_cli.main(case.argv, prepare)
    finally:
        if module and module != "prepare":
            setattr(module, name, saved)
    said = err.getvalue()
    errors = []
    if status != case.status:
        errors.append(f"exit status {status}, expected {case.status}")
    unsaid = [w for w in case.stderr if w not in said]
    if case.stderr and case.stderr[0] not in said.split("\n")[0]:
        unsaid.insert(0, f"{case.stderr[0]} in the first line")
    if unsaid or not case.stderr and said:
        errors.append(f"standard error {said!r} does not say {unsaid or 'nothing'}")
    wrong = [w for w in case.unsaid if w in said]
    if wrong:
        errors.append(f"standard error {said!r} says {wrong}")
    printed, shown = case.printed, out.getvalue()
    if printed is None and case.status < dosrun_cli.FAILED:
        printed = f"Exit code: {case.status}\n"
    if printed is not None and not shown.endswith(printed) or printed == "" and shown:
        errors.append(f"printed {out.getvalue()[-200:]!r}, expected it to end with {printed!r}")
    return errors


@dataclass
class TranscriptCase:
    name: str
    stdout: bytes  # written at the cursor of a blank 80 x 25 screen
    shown: str


TRANSCRIPT_CASES = [
    TranscriptCase("LineEndsAndLoneLineFeeds", b"\r\nDone\r\n\n", "\nDone\n\n"),
    TranscriptCase("BellLeavesNoMark", b"Beep\a\r\n", "Beep\n"),
    TranscriptCase("OpenLastLineIsShown", b"A\r\n\nPress <RETURN> to continue \a",
                   "A\n\nPress <RETURN> to continue\n"),
    TranscriptCase("LongLineWraps", b"x" * 85 + b"\r\n", "x" * 80 + "\n" + "x" * 5 + "\n"),
    TranscriptCase("NothingScrollsAway", b"".join(b"%d\r\n" % n for n in range(30)),
                   "".join(f"{n}\n" for n in range(30))),
    TranscriptCase("NoOutput", b"", ""),
]


# dosrun's line of the head's travel, by the stops the back end saw.
HEAD_TEXT_CASES = [
    ("NotMoved", (), "Head: not moved (no SEEK or RECALIBRATE reached the floppy controller)\n"),
    ("OnePass", (0, 39), "Head: 0 39 (1 pass between cylinders 0 and 39)\n"),
    ("FourPassesInFull", (0, 79) * 4, "Head: 0 79 0 79 0 79 0 79 (4 passes between cylinders 0 "
     "and 79)\n"),
    ("FivePassesCut", (0, 79) * 5, "Head: 0 79 0 79 0 79 ... 0 79 (5 passes between cylinders "
     "0 and 79)\n"),
    # Anything but whole passes from cylinder 0 is told as stops.
    ("HalfAPass", (0, 79, 0), "Head: 0 79 0 (3 stops)\n"),
    ("ShortOfTheLastTrack", (0, 79, 0, 78), "Head: 0 79 0 78 (4 stops)\n"),
    ("FromTheLastTrack", (79, 0, 79, 0), "Head: 79 0 79 0 (4 stops)\n"),
    ("OneStop", (0,), "Head: 0 (1 stop)\n"),
]


def check_head_text(stops, line):
    options = dosrun_cli.parse_command_line(["--emulator", "qemu", "HEADSWP", "A:"])
    got = dosrun_cli.head_text(options, Result({}, head_travel=stops))
    return [] if got == line else [f"said {got!r}, expected {line!r}"]


def check_transcript(case):
    shown = dosrun_cli.transcript(Screen.blank(3, 80, 25), case.stdout)
    return [] if shown == case.shown else [f"shown {shown!r}, expected {case.shown!r}"]


def shown(transcript):
    """A CRLF transcript as the screen shows it: blanks at the ends of rows
    are not seen, the bell leaves no mark."""
    lines = transcript.replace("\a", "").split("\r\n")
    return "".join(line.rstrip(" ") + "\n" for line in lines[:-1])


def table(words, count, emulator="dosbox"):
    """The COM table line, the equipment byte as the PC has it at power-on
    with `count` ports (dosrun sets it so)."""
    equipment = EMULATORS[emulator].power_on_equipment(count)
    return (f"COM table {' '.join(f'{w:04X}' for w in words)}, serial-port count {count} "
            f"(equipment byte {equipment:02X}h)")


def on_pc(transcript, emulator):
    """A DOSBox transcript as `emulator` shows it: its session drive at the
    prompt, its equipment byte for each port count."""
    for count in range(5):
        transcript = transcript.replace(
            f"count {count} (equipment byte {EMULATORS['dosbox'].power_on_equipment(count):02X}h)",
            f"count {count} (equipment byte {EMULATORS[emulator].power_on_equipment(count):02X}h)")
    return transcript.replace("\nC:\\>", f"\n{EMULATORS[emulator].session_drive}:\\>")


COM3_EXAMPLE = """\
Before: COM table 03F8 02F8 0000 0000, serial-port count 2 (equipment byte D4h)
C:\\>UARTSET COM3 3E8

UARTSET - Add COMM Port Address to Low Memory Version 1.20, 07/27/91
Copyright (C) 1989-91 dosmaint
Bug reports and comments: the dosmaint project



OLD SETTINGS :

    COM1 : 03F8
    COM2 : 02F8


NEW SETTINGS :

    COM1 : 03F8
    COM2 : 02F8
    COM3 : 03E8

After:  COM table 03F8 02F8 03E8 0000, serial-port count 3 (equipment byte D6h)
Exit code: 0
"""

HEADSWP_360K = """\
Drive A: a 360 KB diskette
BIOS: a 360 KB drive, last cylinder 39, 9 sectors a track (INT 13h fn 08h: BL=01h CX=2709h)
C:\\>HEADSWP A:

HEADSWP - Floppy Drive Head Cleaner  Version 1.40, 05/16/91
Copyright (C) 1991 dosmaint
Bug reports and comments: the dosmaint project

Drive type automatically detected

Cleaning 40 track drive. . .

Put cleaning solution on cleaning diskette and put it in disk drive


Press <RETURN> to continue

Remove cleaning diskette from the drive


Press <RETURN> to continue

Done

Exit code: 0
"""


def text(name):
    return transcript(name).decode("cp437")


NO_PORTS_USAGE = text("uartset/usage.txt").replace(
    "    COM1 : 03F8\r\n    COM2 : 02F8\r\n", "     No Serial Ports installed!\r\n")


OFF_DOSBOX_UARTS = (
    f"Before: {table((0x3E8, 0x2E0, 0, 0), 2)}\nC:\\>UARTSET COM3 2F8\n"
    + shown(re.sub("03F8|02F8|03E8", lambda m: {"03F8": "03E8", "02F8": "02E0", "03E8": "02F8"}
                   [m.group()], text("uartset/com3_example.txt")))
    + f"After:  {table((0x3E8, 0x2E0, 0x2F8, 0), 3)}\nExit code: 0\n")


@dataclass
class RunCase:
    name: str
    argv: list
    printed: str


# What dosrun says of drive A: (INT 13h fn 08h) by the drive's type in KB.
DRIVE_LINES = {
    360: "a 360 KB drive, last cylinder 39, 9 sectors a track (INT 13h fn 08h: BL=01h CX=2709h)",
    720: "a 720 KB drive, last cylinder 79, 9 sectors a track (INT 13h fn 08h: BL=03h CX=4F09h)",
    1200: "a 1.2 MB drive, last cylinder 79, 15 sectors a track (INT 13h fn 08h: BL=02h "
          "CX=4F0Fh)",
    1440: "a 1.44 MB drive, last cylinder 79, 18 sectors a track (INT 13h fn 08h: BL=04h "
          "CX=4F12h)",
    2880: "a 2.88 MB drive, last cylinder 79, 36 sectors a track (INT 13h fn 08h: BL=05h "
          "CX=4F24h)",
}


def in_drive(transcript, emulator, diskette):
    """A DOSBox run of HEADSWP with a 360 KB diskette as `emulator` shows
    it with `diskette` (KB, None: none): in the drive its record gives,
    which HEADSWP cleans to its last track."""
    drive = EMULATORS[emulator].drive_for[diskette]
    text = on_pc(transcript, emulator).replace(DRIVE_LINES[360], DRIVE_LINES[drive])
    text = text if drive == 360 else text.replace("40 track", "80 track")
    if EMULATORS[emulator].head_travel:
        text += head_line(10, 39 if drive == 360 else 79)
    return text


def head_line(passes, last):
    """dosrun's line of the head's travel for `passes` between cylinder 0
    and `last`."""
    stops = [0, last] * passes
    words = [str(c) for c in stops] if len(stops) <= 8 else [
        str(c) for c in stops[:6]] + ["...", "0", str(last)]
    return (f"Head: {' '.join(words)} ({passes} pass{'es' if passes > 1 else ''} between "
            f"cylinders 0 and {last})\n")


# The longest parameters the DOS prompt takes after UARTSET.
LONG_PARAMETER = " " * 112 + "COM3"
# Cases of every emulator: (name, argv, what DOSBox shows). The --then
# commands touch dosrun's own file names in the drive's root; the records
# are in their folder. The parameters as long as the prompt takes them.
SHARED_RUN_CASES = [
    ("CommandsOverTheRecordsNames", ["--then", "ECHO hi > OUT.TXT", "--then", "DEL *.TXT",
                                     "UARTSET", "COM3", "3E8"],
     COM3_EXAMPLE + "C:\\>ECHO hi > OUT.TXT\nC:\\>DEL *.TXT\n"),
    ("LongestPromptLine", ["UARTSET", LONG_PARAMETER, "3E8"],
     COM3_EXAMPLE.replace("UARTSET COM3 3E8", f"UARTSET {LONG_PARAMETER} 3E8")),
]

RUN_CASES = [
    RunCase("Com3Example", ["UARTSET", "COM3", "3E8"], COM3_EXAMPLE),
    RunCase("Headswp360k", ["--floppy", "360", "HEADSWP", "A:"], HEADSWP_360K),
    RunCase("NoSerialPortsUsage", ["--com", "none", "uartset"],
            f"Before: {table((0, 0, 0, 0), 0)}\nC:\\>UARTSET\n" + shown(NO_PORTS_USAGE)
            + f"After:  {table((0, 0, 0, 0), 0)}\nExit code: 0\n"),
    RunCase("InvalidPortExitCode", ["UARTSET", "COM5", "3E8"],
            f"Before: {table((0x3F8, 0x2F8, 0, 0), 2)}\nC:\\>UARTSET COM5 3E8\n"
            + shown(text("uartset/invalid_port.txt"))
            + f"After:  {table((0x3F8, 0x2F8, 0, 0), 2)}\nExit code: 2\n"),
    RunCase("AddressesOffTheDosBoxUarts", ["--com", "3E8,2E0", "UARTSET", "COM3", "2F8"],
            OFF_DOSBOX_UARTS),
    RunCase("HeadswpNoDiskette", ["--floppy", "none", "HEADSWP", "A:"],
            "Drive A: no diskette\nBIOS: no drive type (INT 13h fn 08h fails with AH=07h)\n"
            "C:\\>HEADSWP A:\n"
            + shown(text("headswp/banner.txt") + text("headswp/no_track_count.txt"))
            + "Exit code: 1\n"),
    RunCase("HeadswpOtherKeysFirst", ["--floppy", "720", "--keys", r"ab\x1b\r \r", "HEADSWP",
                                      "A:", "/P1"],
            HEADSWP_360K.replace("360 KB", "720 KB").replace("A:\n", "A: /P1\n", 1)
            .replace("39, 9 sectors", "79, 9 sectors").replace("BL=01h CX=2709h", "BL=03h CX=4F09h")
            .replace("40 track", "80 track")),
    # Each --then command on a screen of its own, the text read back from
    # video memory: code page 437 characters arrive as their bytes.
    RunCase("CommandAfterTheProgram", ["--then", "ECHO HELLO", "UARTSET", "COM3", "3E8"],
            COM3_EXAMPLE + "C:\\>ECHO HELLO\nHELLO\n"),
    # The cent sign is 9Bh in code page 437, BDh in 850: a run in 850 would
    # show it as \u255c.
    RunCase("CommandsInTheCodePage", ["--floppy", "none", "--then", "ECHO \u00c4\u00bd\u00e9\u00a2",
                                      "--then", "ECHO \u2591%%", "HEADSWP", "A:"],
            "Drive A: no diskette\nBIOS: no drive type (INT 13h fn 08h fails with AH=07h)\n"
            "C:\\>HEADSWP A:\n"
            + shown(text("headswp/banner.txt") + text("headswp/no_track_count.txt"))
            + "Exit code: 1\nC:\\>ECHO \u00c4\u00bd\u00e9\u00a2\n\u00c4\u00bd\u00e9\u00a2\n"
            "C:\\>ECHO \u2591%%\n\u2591%%\n"),
    RunCase("DosBoxXMonochrome", X + ["--machine", "mda", "UARTSET", "COM3", "3E8"],
            on_pc(COM3_EXAMPLE, "dosbox-x")),
    *(RunCase(f"{name}{pc}", flags + argv, on_pc(printed, emulator))
      for name, argv, printed in SHARED_RUN_CASES
      for pc, emulator, flags in (("", "dosbox", []), ("OnDosBoxX", "dosbox-x", X))),
]

# On QEMU the BIOS is SeaBIOS (its own equipment byte, drive types from
# CMOS) and the session's drive is D: (dospc.qemu's record).
QEMU_RUN_CASES = [
    RunCase("Com3Example", ["--emulator", "qemu", "UARTSET", "COM3", "3E8"],
            on_pc(COM3_EXAMPLE, "qemu")),
    RunCase("Headswp360kIn1200kDrive", ["--emulator", "qemu", "--floppy", "360", "HEADSWP", "A:"],
            in_drive(HEADSWP_360K, "qemu", 360)),
    RunCase("Headswp720kIn1440kDrive", ["--emulator", "qemu", "--floppy", "720", "HEADSWP", "A:"],
            in_drive(HEADSWP_360K.replace("a 360 KB diskette", "a 720 KB diskette"), "qemu", 720)),
    # An empty drive (QEMU makes it a 2.88 MB one): its type comes from
    # CMOS, so the run goes on. On a Pentium, which changes nothing here.
    # --com's table as listed, though SeaBIOS listed the same two UARTs the
    # other way round.
    RunCase("ComTableAsListed", ["--emulator", "qemu", "--com", "2F8,3F8", "UARTSET"],
            on_pc(f"Before: {table((0x2F8, 0x3F8, 0, 0), 2)}\nC:\\>UARTSET\n"
                  + shown(text("uartset/usage.txt").replace(
                      "COM1 : 03F8\r\n    COM2 : 02F8", "COM1 : 02F8\r\n    COM2 : 03F8"))
                  + f"After:  {table((0x2F8, 0x3F8, 0, 0), 2)}\nExit code: 0\n", "qemu")),
    RunCase("HeadswpNoDisketteOnPentium", ["--emulator", "qemu", "--cpu", "pentium", "--floppy",
                                           "none", "HEADSWP", "A:"],
            in_drive(HEADSWP_360K.replace("a 360 KB diskette", "no diskette"), "qemu", None)),
    *(RunCase(name, Q + argv, on_pc(printed, "qemu")) for name, argv, printed in SHARED_RUN_CASES),
]


# The time limit of a session that hangs in a --then command, as the case
# expects: as short as lets its PC reach the hang with the other sessions
# running beside it, where dosrun's own (THEN_LIMIT) is for any command
# that ends.
HUNG_TIME_LIMIT = 4  # seconds


@dataclass
class TailCase:
    name: str
    argv: list
    status: int
    tail: str  # the end of what dosrun prints
    time_limit: float = None  # of the session, where it hangs (else dosrun's)


def reached(table_line, command, address, received):
    """The end of a run of UARTSET that left `table_line`, then `command`
    with nothing on its screen, and the UART at `address` given by --uart."""
    return (f"After:  {table_line}\nExit code: 0\nD:\\>{command}\n"
            f"UART at {address:03X}h, not in the COM table at power-on, received: {received}\n")


# On FreeDOS, which writes COMn through the address in the BIOS's table: a
# UART that the table does not list receives what DOS sends to the port
# only once UARTSET has registered it; and the floppy controller's SEEK
# and RECALIBRATE commands show where HEADSWP sent the head.
QEMU_TAIL_CASES = [
    TailCase("Com3ReachesItsUart",
             Q + ["--uart", "3E8", "--then", "ECHO HELLO>COM3", "UARTSET", "COM3", "3E8"], 0,
             reached(table((0x3F8, 0x2F8, 0x3E8, 0), 3, "qemu"), "ECHO HELLO>COM3", 0x3E8,
                     "HELLO\\r\\n (7 bytes)")),
    TailCase("Com4ReachesItsUart",
             Q + ["--com", "3F8,2F8,3E8", "--uart", "2E8", "--then", "ECHO FOUR>COM4", "UARTSET",
                  "COM4", "2E8"], 0,
             reached(table((0x3F8, 0x2F8, 0x3E8, 0x2E8), 4, "qemu"), "ECHO FOUR>COM4", 0x2E8,
                     "FOUR\\r\\n (6 bytes)")),
    TailCase("Com2BesideCom1",
             Q + ["--com", "3F8", "--uart", "2F8", "--then", "ECHO TWO>COM2", "UARTSET", "COM2",
                  "2F8"], 0,
             reached(table((0x3F8, 0x2F8, 0, 0), 2, "qemu"), "ECHO TWO>COM2", 0x2F8,
                     "TWO\\r\\n (5 bytes)")),
    # A card off the standard addresses, which the BIOS never finds.
    TailCase("Com3AtACardsOwnAddress",
             Q + ["--uart", "2E0", "--then", "ECHO CARD>COM3", "UARTSET", "COM3", "2E0"], 0,
             reached(table((0x3F8, 0x2F8, 0x2E0, 0), 3, "qemu"), "ECHO CARD>COM3", 0x2E0,
                     "CARD\\r\\n (6 bytes)")),
    # Without UARTSET, DOS stops at the device error and waits for a key:
    # the session is stopped at its time limit with that screen.
    TailCase("Com3UnregisteredStalls",
             Q + ["--uart", "3E8", "--then", "ECHO HELLO>COM3", "UARTSET"], dosrun_cli.DID_NOT_RUN,
             "Exit code: 0\nD:\\>ECHO HELLO>COM3\nError reading from device COM3: Unknown error "
             "code\n(A)bort, (I)gnore, (R)etry, (F)ail?\n(the screen when the session was stopped: "
             "ECHO HELLO>COM3 had not ended)\nUART at 3E8h, not in the COM table at power-on, "
             "received: nothing\n", HUNG_TIME_LIMIT),
    TailCase("HeadTwoPasses", Q + ["HEADSWP", "A:", "/P2"], 0, "Exit code: 0\n" + head_line(2, 79)),
    TailCase("HeadOnePassOn720k", Q + ["--floppy", "720", "HEADSWP", "A:", "/P1"], 0,
             "Exit code: 0\n" + head_line(1, 79)),
    # The drive type the BIOS reports wins over /T.
    TailCase("HeadDetectedTypeOverT40", Q + ["HEADSWP", "A:", "/T40", "/P3"], 0,
             "Exit code: 0\n" + head_line(3, 79)),
    TailCase("HeadP0Is256Passes", Q + ["--floppy", "1200", "HEADSWP", "A:", "/P0"], 0,
             "Exit code: 0\n" + head_line(256, 79)),
]


def check_tail(case, dos, helpers):
    """dosrun's exit status and the end of what it prints (as main() prints
    them, without swapping standard output: the cases run side by side)."""
    printed, status, said = dosrun_cli.run_or_failure(
        dosrun_cli.parse_command_line(case.argv), dos, helpers, case.time_limit)
    errors = [] if status == case.status else [
        f"exit status {status}, expected {case.status}; standard error {said!r}"]
    if not printed.endswith(case.tail):
        errors.append(f"printed:\n{printed}expected it to end with:\n{case.tail}")
    return errors


def check_run(case, dos, helpers):
    printed, _, _ = dosrun_cli.run_program(dosrun_cli.parse_command_line(case.argv), dos, helpers)
    if printed != case.printed:
        return [f"printed:\n{printed}expected:\n{case.printed}"]
    return []


def lit_pixels(data):
    """(width, height, pixels that are not black, the last row that has one)
    of an 8-bit RGBA PNG, or None if it is not one."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR" \
            or data[24:26] != b"\x08\x06":  # 8 bits, RGBA
        return None
    width, height = struct.unpack(">II", data[16:24])
    idat, at = b"", 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw, stride, lit, last_row = zlib.decompress(idat), width * 4, 0, None
    above = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):  # undo the row's filter
            a, b = row[x - 4] if x >= 4 else 0, above[x]
            c = above[x - 4] if x >= 4 else 0
            if kind == 1:
                row[x] = (row[x] + a) & 255
            elif kind == 2:
                row[x] = (row[x] + b) & 255
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                row[x] = (row[x] + min((abs(p - a), 0, a), (abs(p - b), 1, b),
                                       (abs(p - c), 2, c))[2]) & 255
        in_row = sum(1 for x in range(0, stride, 4) if row[x] or row[x + 1] or row[x + 2])
        lit += in_row
        last_row = y if in_row else last_row
        above = row
    return width, height, lit, last_row


def check_screenshot(dos, helpers):
    """--screenshot saves the text screen UARTSET left, 720 x 400 pixels."""
    with tempfile.TemporaryDirectory(prefix="dosmaint-shot-") as scratch:
        path = os.path.join(scratch, "screen.png")
        options = dosrun_cli.parse_command_line(X + ["--screenshot", path, "UARTSET"])
        dosrun_cli.run_program(options, dos, helpers)
        if not os.path.exists(path):
            return ["no screenshot was written"]
        with open(path, "rb") as f:
            size = lit_pixels(f.read())
    # The usage screen's text lights a few percent of the pixels.
    if not size or size[:2] != (720, 400) or not 2000 < size[2] < 40000:
        return [f"screenshot: (width, height, lit pixels) {size}, expected 720 x 400 with text"]
    return []


def check_screenshot_batch(dos, helpers):
    """With --screenshot the program's standard output stays on the screen
    that the picture shows, on every processor: the batch line that runs it
    redirects its input alone."""
    errors, saved = [], dosrun_cli.run_session
    for argv in (X + ["--cpu", "8086", "--screenshot", SHOT, "UARTSET", "COM3", "3E8"],
                 X + ["--cpu", "286", "--screenshot", SHOT, "HEADSWP", "A:"],
                 X + ["--screenshot", SHOT, "UARTSET"]):
        sessions = []
        dosrun_cli.run_session = lambda session: sessions.append(session) or Result({})
        try:
            dosrun_cli.run_program(dosrun_cli.parse_command_line(argv), dos, helpers)
        except dosrun_cli.SessionFailed:
            pass
        finally:
            dosrun_cli.run_session = saved
        program = dosrun_cli.parse_command_line(argv).program
        lines = [line for line in sessions[0].lines if re.split(r"[\s<>]", line)[0] == program]
        if len(lines) != 1 or ">" in lines[0]:
            errors.append(f"{' '.join(argv)}: the program's lines {lines}, expected one that "
                          "leaves standard output on the screen")
    return errors


def refused(before, command):
    """What dosrun shows of a run on an 8086 or 286: the program's refusal,
    and the data area as it was (`before`: the COM table and count line, or
    None for HEADSWP's drive line)."""
    lines = ["Drive A: a 360 KB diskette"] if before is None else [f"Before: {before}"]
    lines += [f"C:\\>{command}", "Needs an 80386 or later."]
    lines += [] if before is None else [f"After:  {before}"]
    return "\n".join(lines + ["Exit code: 1", ""])


# Runs of the whole programs on the 8086 and the 286, where each says that
# it needs an 80386 and changes nothing, and pictures of that on each card
# that those PCs had. The COM table there is the one the BIOS made: each
# UART in its own slot.
OLD_CPU_RUN_CASES = [
    RunCase("UartsetOn8086Cga", X + ["--cpu", "8086", "--machine", "cga", "UARTSET", "COM3",
                                     "3E8"],
            refused(table((0x3F8, 0x2F8, 0, 0), 2, "dosbox-x"), "UARTSET COM3 3E8")),
    RunCase("UartsetOn286WithUartsInTheirSlots",
            X + ["--cpu", "286", "--com", "0,0,3E8", "UARTSET", "COM3", "2F8"],
            refused(table((0, 0, 0x3E8, 0), 1, "dosbox-x"), "UARTSET COM3 2F8")),
    RunCase("HeadswpOn286", X + ["--cpu", "286", "--floppy", "360", "HEADSWP", "A:"],
            refused(None, "HEADSWP A:")),
    RunCase("HeadswpOn8086Mda", X + ["--cpu", "8086", "--machine", "mda", "--floppy", "360",
                                     "HEADSWP", "A:"], refused(None, "HEADSWP A:")),
    RunCase("ThenCommandOn8086", X + ["--cpu", "8086", "--floppy", "360", "--then", "ECHO HI",
                                      "HEADSWP", "A:"],
            refused(None, "HEADSWP A:") + "C:\\>ECHO HI\nHI\n"),
]
OLD_CPU_SHOTS = [(cpu, card, program) for cpu, cards in (("8086", ("cga", "mda", "ega")),
                                                         ("286", ("ega", "vgaonly")))
                 for card in cards for program in ("UARTSET", "HEADSWP")]


def check_old_cpu_shot(cpu, card, program, dos, helpers):
    """A picture on an 8086 or 286 shows the refusal on the screen that the
    session cleared: one line of text in the top row, and below it nothing
    but the cursor in the next."""
    with tempfile.TemporaryDirectory(prefix="dosmaint-shot-") as scratch:
        path = os.path.join(scratch, "screen.png")
        argv = X + ["--cpu", cpu, "--machine", card, "--screenshot", path, "--floppy", "360",
                    program] + (["COM3", "3E8"] if program == "UARTSET" else ["A:"])
        dosrun_cli.run_program(dosrun_cli.parse_command_line(argv), dos, helpers)
        with open(path, "rb") as f:
            size = lit_pixels(f.read())
    if not size or not 200 < size[2] < 2000 or size[3] >= 2 * size[1] // 25:
        return [f"screenshot: (width, height, lit pixels, last lit row) {size}, expected the "
                "refusal's one line at the top and the cursor below it"]
    return []


class _Watching(io.StringIO):
    """Standard error that, as the emulator's command line is written,
    notes the host paths in it that do not exist then."""

    def __init__(self):
        super().__init__()
        self.missing, self.lines = [], 0

    def write(self, text):
        if "the emulator's command line: " in text:
            self.lines += 1
            words = shlex.split(text.split("the emulator's command line: ", 1)[1])
            paths = [part for w in words for part in re.split("[,=]", w)
                     if part.startswith(tempfile.gettempdir() + os.sep)]
            self.missing += [p for p in paths if not os.path.exists(os.path.dirname(p))]
            if not paths:
                self.missing.append(f"no session folder in {text!r}")
        return super().write(text)


def check_verbose_before_run(argv, dos, helpers):
    """--verbose says the emulator's command line once, as it starts, while
    the folders it names are there."""
    err = _Watching()
    with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(err):
        status = dosrun_cli.main(["--verbose", *argv], lambda options: (dos, helpers))
    errors = [] if status == 0 else [f"exit {status}: {err.getvalue()!r}"]
    # Once a session; DOSBox-X's crashed ones are run again, and said again.
    if not err.lines or "dosbox-x" not in argv and err.lines != 1:
        errors.append(f"said the command line {err.lines} times: {err.getvalue()!r}")
    return errors + [f"{p} does not exist as the emulator starts" for p in err.missing]


# A Python that runs dosrun's main with the programs CTest built.
RUN_BUILT = """import sys, dosrun_cli
sys.exit(dosrun_cli.main(sys.argv[3:], prepare=lambda options: (sys.argv[1], sys.argv[2])))
"""


def check_interrupt(argv, dos, helpers):
    """Ctrl-C (SIGINT) while the emulator runs a --then command that waits:
    dosrun ends with 130 within seconds, no traceback, and the emulator
    (named by --verbose) is gone."""
    run = subprocess.Popen([sys.executable, "-c", RUN_BUILT, dos, helpers, "--verbose",
                            "--then", "PAUSE", *argv], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, env=dict(
                               os.environ, **{dosrun_cli.TIME_LIMIT_VARIABLE: "60"}))
    said = run.stderr.readline()
    if "the emulator's command line: " not in said:
        run.kill()
        return [f"said {said!r} first, not the emulator's command line"]
    command = said.split("the emulator's command line: ", 1)[1].strip()
    threading.Event().wait(2)  # into the session
    run.send_signal(signal.SIGINT)
    try:
        _, err = run.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        run.kill()
        return ["Ctrl-C did not end dosrun within 10 s"]
    errors = [] if run.returncode == dosrun_cli.INTERRUPTED else [
        f"exit {run.returncode}, expected {dosrun_cli.INTERRUPTED}"]
    if "Traceback" in err or "interrupted (Ctrl-C)" not in err:
        errors.append(f"standard error {err!r}")
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                running = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        if running == command:
            errors.append(f"the emulator (process {entry}) still runs")
    return errors


def check_display(dos, helpers):
    """--window with a display that does not answer: a missing one, and one
    that takes the connection and says nothing; each said within seconds,
    the run goes on without a window. One that answers is taken."""
    errors = []
    with socket.socket() as silent, socket.socket() as answering:
        silent.bind(("127.0.0.1", 0))
        silent.listen()
        answering.bind(("127.0.0.1", 0))
        answering.listen()

        def answer():
            connection, _ = answering.accept()
            with connection:
                connection.recv(12)
                connection.sendall(b"\0")  # Failed, which is an answer
        threading.Thread(target=answer, daemon=True).start()
        # As $DISPLAY names a TCP display: host:n, port 6000 + n.
        silent_display = f"127.0.0.1:{silent.getsockname()[1] - 6000}"
        answering_display = f"127.0.0.1:{answering.getsockname()[1] - 6000}"
        for display, words in (("unix:9999", ("does not answer", "unix:9999")),
                               (silent_display, ("does not answer", silent_display)),
                               (answering_display, None)):
            if int(display.split(":")[1]) < 0:
                continue  # a free port below 6000: no display number reaches it
            started = time.monotonic()
            said = dosrun_cli.display_refusal(display)
            took = time.monotonic() - started
            if took > dosrun_cli.DISPLAY_WAIT + 2:
                errors.append(f"{display}: {took:.1f} s")
            if words is None and said is not None:
                errors.append(f"{display} answers, refused as {said!r}")
            elif words and (said is None or any(w not in said for w in words)):
                errors.append(f"{display}: said {said!r}, expected {words}")
    sessions = []
    saved, environment = dosrun_cli.run_session, os.environ.get("DISPLAY")
    dosrun_cli.run_session = lambda session: sessions.append(session) or Result({})
    os.environ["DISPLAY"] = ":9999"
    err = io.StringIO()
    try:
        with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(err):
            dosrun_cli.main(["--window", "UARTSET"], lambda options: (dos, helpers))
    finally:
        dosrun_cli.run_session = saved
        if environment is None:
            del os.environ["DISPLAY"]
        else:
            os.environ["DISPLAY"] = environment
    if not sessions or sessions[0].window or "the display :9999 does not answer" not in \
            err.getvalue():
        errors.append(f"DISPLAY=:9999 --window: sessions {sessions}, said {err.getvalue()!r}")
    return errors


def check_time_limit(dos, helpers):
    """A session with --then commands has dosrun's 20 s, or what the
    environment variable says; one without, its back end's own."""
    errors, saved = [], dosrun_cli.run_session
    environment = os.environ.pop(dosrun_cli.TIME_LIMIT_VARIABLE, None)
    try:
        for value, argv, limit in ((None, ["--then", "VER", "UARTSET"], 20),
                                   ("3", ["--then", "VER", "UARTSET"], 3),
                                   ("2.5", ["--then", "VER", "UARTSET"], 2.5),
                                   ("3", ["UARTSET"], None)):
            if value is not None:
                os.environ[dosrun_cli.TIME_LIMIT_VARIABLE] = value
            sessions = []
            dosrun_cli.run_session = lambda session: sessions.append(session) or Result({})
            with contextlib.redirect_stdout(io.StringIO()), \
                    contextlib.redirect_stderr(io.StringIO()):
                dosrun_cli.main(argv, lambda options: (dos, helpers))
            if [s.time_limit for s in sessions] != [limit]:
                errors.append(f"{value} {argv}: limits {[s.time_limit for s in sessions]}, "
                              f"expected {limit}")
        os.environ[dosrun_cli.TIME_LIMIT_VARIABLE] = "soon"
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            status = dosrun_cli.main(["--then", "VER", "UARTSET"], lambda options: (dos, helpers))
        if status != dosrun_cli.FAILED or "soon" not in err.getvalue():
            errors.append(f"a limit of 'soon': exit {status}, said {err.getvalue()!r}")
    finally:
        dosrun_cli.run_session = saved
        os.environ.pop(dosrun_cli.TIME_LIMIT_VARIABLE, None)
        if environment is not None:
            os.environ[dosrun_cli.TIME_LIMIT_VARIABLE] = environment
    return errors


# A cmake that notes when each of its runs starts and ends, and takes a
# while: its configure step writes the cache a run's build folder has.
FAKE_CMAKE = """#!/bin/sh
log="$DOSRUN_TEST_LOG"
echo "start $$ $1" >> "$log"
sleep 1
if [ "$1" = "-S" ]; then
  { echo "CMAKE_BUILD_TYPE:STRING=Debug"; echo "DOSMAINT_DOS:BOOL=ON"
    echo "CMAKE_HOME_DIRECTORY:INTERNAL=$2"; } > "$4/CMakeCache.txt"
fi
echo "end $$ $1" >> "$log"
"""
BUILD_ONCE = """import sys, dosrun_cli
dosrun_cli.build(sys.argv[1], ("dos",))
"""


def check_builds_at_once():
    """Three runs at once in one tree: each waits for the build folder's
    lock, the ones that wait say so, one configures it, and no two cmake
    steps overlap."""
    with tempfile.TemporaryDirectory(prefix="dosmaint-build-lock-") as scratch:
        folder, tools = os.path.join(scratch, "build"), os.path.join(scratch, "bin")
        os.makedirs(tools)
        with open(os.path.join(tools, "cmake"), "w") as f:
            f.write(FAKE_CMAKE)
        os.chmod(os.path.join(tools, "cmake"), 0o755)
        log = os.path.join(scratch, "cmake.log")
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"],
                   DOSRUN_TEST_LOG=log)
        runs = [subprocess.Popen([sys.executable, "-c", BUILD_ONCE, folder], env=env,
                                 stderr=subprocess.PIPE, text=True) for _ in range(3)]
        said = [run.communicate(timeout=60)[1] for run in runs]
        with open(log) as f:
            steps = f.read().split("\n")[:-1]
    errors = [f"run {n} ended with {r.returncode}: {said[n]!r}"
              for n, r in enumerate(runs) if r.returncode]
    running, overlaps = set(), []
    for step in steps:
        what, pid, _ = step.split(" ", 2)
        if what == "start" and running:
            overlaps.append(step)
        (running.add if what == "start" else running.discard)(pid)
    if overlaps:
        errors.append(f"cmake steps overlapped: {steps}")
    configures = [s for s in steps if s.startswith("start") and s.endswith(" -S")]
    if len(configures) != 1:
        errors.append(f"{len(configures)} configure steps: {steps}")
    # The runs start within a second of each other, and each holds the lock
    # for two: one at least has found it held.
    if not any("waiting for another run's build" in s for s in said):
        errors.append(f"no run said that it waits: {said}")
    return errors


def old_cpus(dos, helpers):
    with ThreadPoolExecutor(len(OLD_CPU_RUN_CASES) + len(OLD_CPU_SHOTS)) as pool:
        runs = pool.map(lambda c: (f"Run.{c.name}", check_run(c, dos, helpers)),
                        OLD_CPU_RUN_CASES)
        shots = pool.map(lambda s: (f"Screenshot.{s[0]}.{s[1]}.{s[2]}",
                                    check_old_cpu_shot(*s, dos, helpers)), OLD_CPU_SHOTS)
        results = list(runs) + list(shots)
    return report_cases(results)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dos", required=True, help="build/dos, the programs")
    parser.add_argument("--helpers", required=True, help="the DOS test helpers")
    parser.add_argument("--emulator", default="dosbox", choices=("dosbox", "qemu", "old-cpus"),
                        help="dosbox: the command line and the DOSBox runs; qemu: the QEMU runs; "
                        "old-cpus: the DOSBox-X runs on an 8086 and a 286")
    args = parser.parse_args()
    if args.emulator == "old-cpus":
        return old_cpus(args.dos, args.helpers)
    results, run_cases = [], QEMU_RUN_CASES if args.emulator == "qemu" else RUN_CASES
    if args.emulator == "dosbox":
        results = [(f"CommandLine.{c.name}", check_parse(c)) for c in PARSE_CASES]
        results += [(f"CommandLine.{c.name}", check_parse(c, EMULATOR_FIELDS))
                    for c in EMULATOR_CASES]
        results += [(f"Options.{c.name}", check_option(c)) for c in OPTION_CASES]
        results += [(f"Record.{c.name}", check_parse(c, EMULATOR_FIELDS)) for c in record_cases()]
        results.append(("ExitStatus.UsageErrorIsOwnFailure", check_usage_exit()))
        results.append(("TimeLimit.OfTheSession", check_time_limit(args.dos, args.helpers)))
        results.append(("Window.DisplayThatDoesNotAnswer", check_display(args.dos, args.helpers)))
        results.append(("Screenshot.OutputStaysOnTheScreen",
                        check_screenshot_batch(args.dos, args.helpers)))
        # One at a time: each swaps standard output and, for some, a module's name.
        results += [(f"ExitStatus.{c.name}", check_exit(c, args.dos, args.helpers))
                    for c in EXIT_CASES]
        results += [(f"CommandLine.{c.name}", check_web_parse(c)) for c in WEB_PARSE_CASES]
        results.append(("Web.ServesTheFolderOnLoopback", check_web_server()))
        results.append(("Web.PortInUseIsRefused", check_web_port_in_use()))
        results.append(("Web.AddressNotHereIsRefused",
                        check_web_refused(["--web", "--bind", NOT_HERE],
                                          (NOT_HERE, "Cannot assign requested address"))))
        results.append(("Web.SaysWhereItServes", check_web_serves("127.0.0.2")))
        results += [(f"Transcript.{c.name}", check_transcript(c)) for c in TRANSCRIPT_CASES]
        results += [(f"HeadTravel.{name}", check_head_text(stops, line))
                    for name, stops, line in HEAD_TEXT_CASES]
    tail_cases = QEMU_TAIL_CASES if args.emulator == "qemu" else []
    # Each on the emulated PCs of this run: the emulator's command line as
    # it starts (one at a time, as it swaps standard error), and Ctrl-C
    # during a session.
    pcs = [("Qemu", Q)] if args.emulator == "qemu" else [("DosBox", []), ("DosBoxX", X)]
    results += [(f"Verbose.CommandLineAsItStarts{name}", check_verbose_before_run(
        flags + ["UARTSET"], args.dos, args.helpers)) for name, flags in pcs]
    with ThreadPoolExecutor(len(run_cases) + len(tail_cases) + 2 * len(pcs) + 2) as pool:
        shot = pool.submit(check_screenshot, args.dos, args.helpers) \
            if args.emulator == "dosbox" else None
        builds = pool.submit(check_builds_at_once) if args.emulator == "dosbox" else None
        started = [(f"Interrupt.CtrlCStopsTheRun{name}",
                    pool.submit(check_interrupt, flags + ["UARTSET"], args.dos, args.helpers))
                   for name, flags in pcs]
        tails = pool.map(lambda c: (f"Behaviour.{c.name}", check_tail(c, args.dos, args.helpers)),
                         tail_cases)
        runs = pool.map(lambda c: (f"Run.{c.name}", check_run(c, args.dos, args.helpers)),
                        run_cases)
        results += list(runs) + list(tails)
        results += [(name, future.result()) for name, future in started]
        if shot:
            results.append(("Run.DosBoxXScreenshot", shot.result()))
        if builds:
            results.append(("Build.RunsAtOnceInOneTree", builds.result()))
    shutil.rmtree(SCRATCH, ignore_errors=True)
    return report_cases(results)


if __name__ == "__main__":
    sys.exit(main())
