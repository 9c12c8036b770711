"""Runs one of the DOS programs on an emulated PC and prints what its screen showed.

Builds what is missing (build/, as tools/test does, only the DOS targets a
run needs), starts the emulated PC headless, runs build/dos/PROGRAM.COM with
the parameters and prints the screen text, its exit code and, for UARTSET,
the COM table and serial-port count before and after the run. Options come
before PROGRAM, so that they never meet the program's own; PROGRAM is
UARTSET or HEADSWP, in any case. With --web and no PROGRAM it builds the
web page instead (build/dist/web: the programs on an emulated PC in the
browser) and serves it on 127.0.0.1 until Ctrl-C.

On an 8086 or 286 the programs only say that they need an 80386: the COM
table is then the one the BIOS made (--com takes standard UARTs from 3F8 on,
in order).
"""

import argparse
import functools
import http.server
import os
import re
import subprocess
import sys
import tempfile
import textwrap

from dospc import emulators
from dospc.disks import CMOS_DRIVE_TYPES, FLOPPY_SIZES, SIZE_NAMES, MakeFloppy
from dospc.helpers import SESSION_HELPERS, HelperFiles
from dospc.records import BDA_MEMORY, BdaDump, ParseRun, RunLines
from dospc.screens import SCREEN_MEMORY, Screen
from dospc.session import UART_ADDRESSES, Machine, NotInstalled, NotPossible, Session

RunSession = emulators.Run
DEFAULT_VIDEO = Machine().video
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
PROGRAMS = ("UARTSET", "HEADSWP")
HELPERS = ("RUNPROG", "BDASET", "BDADUMP", "SCRDUMP", "VIDSET", "BIOSDISK", "ENDCLOSE",
           "MEMSAVE", "SETMODE")
# Exit statuses of dosrun's own, none of them a code the programs end with
# (as env and timeout keep 125-127 for theirs); otherwise it ends with the
# program's exit code.
FAILED = 125         # a bad option, a PC the emulator cannot be, the build failed
DID_NOT_RUN = 126    # the emulated PC did not run the program to its end
NOT_INSTALLED = 127  # an emulator, or a tool or file a run needs, is missing
# Below the 80386 the helpers above cannot run (they say so and end). The
# 8086 one, MEMSAVE, takes the data area and the screen as raw bytes; the
# exit code comes from IF ERRORLEVEL; the COM table is the one the BIOS made
# from the UARTs, each in its own slot.
OLD_CPUS = ("8086", "286")
TRANSCRIPT_ROWS = 200  # room below the 25 screen rows for text that scrolled


class UsageError(Exception):
    pass


class BuildFailed(Exception):
    pass


class SessionFailed(RuntimeError):
    """The emulated PC did not run the program to its end."""


def ParseKeys(text):
    escapes = {"r": b"\r", "n": b"\n", "t": b"\t", "e": b"\x1b", "\\": b"\\"}
    keys, i = b"", 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            keys += c.encode("cp437")
            i += 1
        elif text[i + 1:i + 2] in escapes:
            keys += escapes[text[i + 1]]
            i += 2
        elif re.fullmatch(r"x[0-9A-Fa-f]{2}", text[i + 1:i + 4]):
            keys += bytes([int(text[i + 2:i + 4], 16)])
            i += 4
        else:
            raise argparse.ArgumentTypeError(f"unknown escape in {text!r}")
    return keys


def ParseCom(text):
    if text.lower() == "none":
        return ()
    words = text.split(",")
    if len(words) > 4 or not all(re.fullmatch(r"[0-9A-Fa-f]{1,4}", w) for w in words):
        raise argparse.ArgumentTypeError(f"up to four hexadecimal addresses, or none, not {text!r}")
    return tuple(int(w, 16) for w in words)


def ParseFloppy(text):
    if text.lower() == "none":
        return None
    if not text.isdigit() or int(text) not in FLOPPY_SIZES:
        raise argparse.ArgumentTypeError(
            f"{', '.join(str(k) for k in FLOPPY_SIZES)} or none, not {text!r}")
    return int(text)


def ParseProgram(text):
    program = text.upper()
    if program.endswith(".COM"):
        program = program[:-4]
    if program not in PROGRAMS:
        raise argparse.ArgumentTypeError(f"UARTSET or HEADSWP, not {text}")
    return program


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(message)


def _Choices(field):
    """Every emulator's `field` values, each once, in the records' order."""
    return tuple(dict.fromkeys(v for e in emulators.EMULATORS.values() for v in getattr(e, field)))


def _Or(items):
    items = list(items)
    return items[0] if len(items) == 1 else f"{', '.join(items[:-1])} or {items[-1]}"


def _OnEach(describe):
    """"A on dosbox; B on qemu" for the emulators that `describe` has a text for."""
    return "; ".join(f"{describe(e)} on {e.name}" for e in emulators.EMULATORS.values()
                     if describe(e))


def _Cpus(emulator):
    if len(emulator.cpus) == 1:
        return emulator.cpus[0]
    default = emulator.default_cpu
    return _Or(c + (" (default)" if c == default else "") for c in emulator.cpus) + (
        "" if default else " (default its own)")


def _Videos(emulator):
    if len(emulator.videos) == 1:
        return emulator.videos[0]
    return _Or(v + (" (default)" if v == DEFAULT_VIDEO else "") for v in emulator.videos)


def _Having(field):
    return _Or(e.name for e in emulators.EMULATORS.values() if getattr(e, field))


def OptionHelp():
    """The help of the options whose values come from the emulators'
    records (the README gives the same)."""
    return {
        "emulator": "the emulated PC: " + _Or(
            f"{e.name} ({e.title}" + (", the default)" if e.name == emulators.DEFAULT else ")")
            for e in emulators.EMULATORS.values()),
        "cpu": "the processor: " + _OnEach(_Cpus),
        "machine": "the video card: " + _OnEach(_Videos),
        "window": f"show the emulator's window (needs a display; on {_Having('window')}); "
                  "a key closes it",
        "screenshot": "save the screen at the end of the run as a PNG (on "
                      f"{_Having('screenshot')})",
    }


def PcText(emulator):
    """What tools/dosrun --help says of one emulated PC, from its record."""
    facts = [f"processor{'s' if len(emulator.cpus) > 1 else ''} {_Cpus(emulator)}",
             f"video card{'s' if len(emulator.videos) > 1 else ''} {_Videos(emulator)}"]
    if emulator.drive_types:
        drives = [SIZE_NAMES[d] for d in emulator.drive_types if d]
        fitted = [f"a {SIZE_NAMES[k]} diskette in a {SIZE_NAMES[d]} drive"
                  for k, d in emulator.drive_for.items() if k and k != d]
        empty = emulator.drive_for.get(None)
        fitted += [f"an empty drive a {SIZE_NAMES[empty]} one"] if empty else []
        facts.append(f"floppy drives of {_Or(drives)} ({', '.join(fitted)})")
    else:
        facts.append("drive A: fitted to the diskette")
    facts.append(f"at power-on the equipment byte is {emulator.Equipment(2):02X}h with two "
                 "serial ports")
    if emulator.uarts_in_order:
        facts.append("--com begins with 3F8 and takes the standard addresses in order")
    facts.append(f"the program runs from {emulator.session_drive}:")
    return f"{emulator.name}: {emulator.title}; " + "; ".join(facts) + "."


def Epilog():
    pcs = "\n".join(textwrap.fill(PcText(e), 79, initial_indent="  ", subsequent_indent="    ")
                    for e in emulators.EMULATORS.values())
    status = textwrap.fill(
        f"Exit status: the program's exit code; {FAILED} when dosrun itself fails (a bad "
        f"option, a PC the emulator cannot be, the build), {DID_NOT_RUN} when the emulated PC "
        f"did not run the program to its end (the session failed or hung), {NOT_INSTALLED} "
        "when an emulator, or a tool or file the run needs, is missing.", 79)
    notes = __doc__.split("\n", 2)[2]
    return f"{notes}\nThe emulated PCs (--emulator):\n{pcs}\n\n{status}\n"


def MakeParser():
    parser = _Parser(prog="tools/dosrun", description=__doc__.split("\n", 2)[0],
                     epilog=Epilog(), formatter_class=argparse.RawDescriptionHelpFormatter,
                     allow_abbrev=False)
    parser.add_argument("--com", type=ParseCom, default=(0x3F8, 0x2F8), metavar="LIST",
                        help="serial ports the PC has at power-on, in hexadecimal, COM1 first, "
                        "comma-separated, or none (default 3F8,2F8)")
    parser.add_argument("--floppy", type=ParseFloppy, default=1440, metavar="SIZE",
                        help=f"diskette in drive A: {', '.join(str(k) for k in FLOPPY_SIZES)} "
                        "or none (default 1440)")
    parser.add_argument("--keys", type=ParseKeys, default=b"\r\r", metavar="TEXT",
                        help="keys fed to the program's standard input, with \\r for Return, "
                        "\\n, \\t, \\e, \\\\ and \\xHH (default \\r\\r)")
    helps = OptionHelp()
    parser.add_argument("--window", action="store_true", help=helps["window"])
    parser.add_argument("--emulator", choices=tuple(emulators.EMULATORS),
                        default=emulators.DEFAULT, metavar="PC", help=helps["emulator"])
    parser.add_argument("--cpu", choices=_Choices("cpus"), metavar="CPU", help=helps["cpu"])
    parser.add_argument("--machine", choices=_Choices("videos"), metavar="NAME",
                        help=helps["machine"])
    parser.add_argument("--screenshot", metavar="FILE.png", help=helps["screenshot"])
    parser.add_argument("--web", action="store_true",
                        help="build the web page and serve it on 127.0.0.1 until Ctrl-C "
                        "(no PROGRAM)")
    parser.add_argument("program", type=ParseProgram, metavar="PROGRAM", nargs="?")
    parser.add_argument("parameters", nargs=argparse.REMAINDER, metavar="PARAMETERS")
    return parser


def ParseCommandLine(argv):
    """Returns the options, with .program and .parameters; raises UsageError."""
    options = MakeParser().parse_args(argv)
    if options.web != (options.program is None):
        raise UsageError("--web takes no PROGRAM" if options.web else "PROGRAM is missing")
    for p in options.parameters:
        if re.search(r"[<>|\r\n]", p):
            raise UsageError(f"a parameter cannot hold <, > or | in a batch line: {p!r}")
    if options.program:
        refusal = emulators.Get(options.emulator).Refusal(
            MachineOf(options), diskette=bool(options.floppy), window=options.window,
            screenshot=bool(options.screenshot))
        if refusal:
            raise UsageError(refusal)
    if options.cpu in OLD_CPUS and options.com != UART_ADDRESSES[:len(options.com)]:
        raise UsageError(f"on an {options.cpu} --com lists standard UARTs from 3F8 on in order "
                         "(nothing there can change the COM table before the run)")
    return options


def MachineOf(options):
    """The PC the options ask for: a UART at each standard address --com names."""
    return Machine(options.emulator, options.machine or DEFAULT_VIDEO, options.cpu,
                   tuple(a in options.com for a in UART_ADDRESSES))


def Build(build, program):
    """Configures build/ and builds the program and the helpers that a run
    needs."""
    if subprocess.run([os.path.join(ROOT, "tools", "install-deps")]).returncode != 0:
        raise NotInstalled("what tools/install-deps named is missing")
    log_path = os.path.join(build, "dosrun-build.log")
    os.makedirs(build, exist_ok=True)
    with open(log_path, "w") as log:
        # Configured every time: a build folder from an older checkout, or
        # one without the DOS programs, has no rule for them until it is. The
        # build type is tools/test's, so that neither rebuilds the other's.
        steps = [["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Debug",
                  "-DDOSMAINT_DOS=ON"],
                 ["cmake", "--build", build, "-j", str(os.cpu_count() or 1), "--target",
                  program, *HELPERS, *SESSION_HELPERS]]
        for step in steps:
            if subprocess.run(step, stdout=log, stderr=subprocess.STDOUT).returncode != 0:
                log.flush()
                with open(log_path) as f:
                    sys.stderr.write(f.read())
                raise BuildFailed(f"the build failed (log: {log_path})")


def PutText(screen, text):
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


def Transcript(screen, stdout):
    """The screen as the program left it, with its standard output written
    on at the cursor as DOS would have shown it (the bell makes no mark)."""
    screen.cells += [[(0x20, 0x07)] * screen.columns
                     for _ in range(TRANSCRIPT_ROWS - screen.rows)]
    screen.rows = TRANSCRIPT_ROWS
    PutText(screen, stdout.replace(b"\a", b""))
    row, column = screen.cursor
    lines = [bytes(c for c, _ in cells).decode("cp437").rstrip(" ")
             for cells in screen.cells[:row + (1 if column else 0)]]
    return "".join(line + "\n" for line in lines)


def DriveLine(data):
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


def RunProgram(options, com_dir, helpers_dir):
    """Runs the program in one session; returns what Shown() does."""
    program = options.program
    files = {f"{program}.COM": os.path.join(com_dir, f"{program}.COM"), "KEYS.TXT": options.keys,
             **HelperFiles(helpers_dir, *HELPERS)}
    with tempfile.TemporaryDirectory(prefix="dosmaint-dosrun-") as scratch:
        floppy = options.floppy and MakeFloppy(os.path.join(scratch, "floppy.img"),
                                               options.floppy)
        session = Session(MachineOf(options), files, floppy=floppy, window=options.window,
                          screenshot=options.screenshot)
        table = list(options.com) + [0] * (4 - len(options.com))
        # The PC's own power-on bits, with the ports --com lists.
        equipment = emulators.Get(options.emulator).Equipment(len(options.com))
        tail = " ".join(options.parameters).replace("%", "%%")
        if options.cpu in OLD_CPUS:
            return ShowOldCpuRun(options, session, tail)
        # A picture shows HEADSWP's text as DOS writes it on the screen: its
        # standard output stays there, and only the exit code goes to a file.
        on_screen = bool(options.screenshot) and program == "HEADSWP"
        run_lines = RunLines(program, tail, None if on_screen else "OUT.TXT", stdin="KEYS.TXT",
                             direct=on_screen, exit_to="EXIT.TXT")
        session.Add("BDASET " + " ".join(f"{w:X}" for w in table) + f" {equipment:X}",
                    "VIDSET 3 0 0", "BDADUMP > BEFORE.TXT",
                    *(["BIOSDISK P 00 > DRIVE.TXT"] if program == "HEADSWP" else []),
                    *run_lines,
                    "SCRDUMP > SCREEN.TXT", "BDADUMP > AFTER.TXT")
        if options.window:
            session.Add("PAUSE")
        result = RunSession(session)
    missing = result.Missing("BEFORE.TXT", "EXIT.TXT" if on_screen else "OUT.TXT",
                             "SCREEN.TXT", "AFTER.TXT",
                             *(["DRIVE.TXT"] if program == "HEADSWP" else []))
    if missing:
        raise SessionFailed(f"the emulated PC did not finish the run: {missing}")
    try:
        run = ParseRun(result.files, None if on_screen else "OUT.TXT",
                       "EXIT.TXT" if on_screen else None)
    except ValueError:
        raise SessionFailed(f"DOS could not start {program}.COM")
    before = BdaDump.Parse(result.files["BEFORE.TXT"])
    after = BdaDump.Parse(result.files["AFTER.TXT"])
    return Shown(options, before, after, Screen.Parse(result.files["SCREEN.TXT"]), run,
                 result.files.get("DRIVE.TXT"))


def Shown(options, before, after, screen, run, drive_parameters=None):
    """(what to print, exit code, the cursor's (row, column) on the screen
    the program left) of a run; `drive_parameters` is what BIOSDISK P said
    of drive A:, where it could run."""
    program = options.program
    cursor = screen.cursor
    prompt = emulators.Get(options.emulator).session_drive + ":\\>"
    command = " ".join([prompt + program] + options.parameters)
    text = Transcript(screen, run.stdout)
    if program == "UARTSET":
        out = f"Before: {before.Line()}\n{command}\n{text}After:  {after.Line()}\n"
    else:
        floppy = FLOPPY_SIZES.get(options.floppy)
        drive = f"a {floppy} diskette" if floppy else "no diskette"
        bios = f"{DriveLine(drive_parameters)}\n" if drive_parameters is not None else ""
        out = f"Drive A: {drive}\n{bios}{command}\n{text}"
    return out + f"Exit code: {run.exit_code}\n", run.exit_code, cursor


def ShowOldCpuRun(options, session, tail):
    """Runs the program on an 8086 or 286 (see OLD_CPUS)."""
    session.Add("SETMODE 3 0 0", f"MEMSAVE BEFORE.BIN {BDA_MEMORY}",
                *RunLines(options.program, tail, "OUT.TXT", stdin="KEYS.TXT", direct=True,
                          exit_to="EXIT.TXT"),
                f"MEMSAVE SCREEN.BIN {SCREEN_MEMORY}", f"MEMSAVE AFTER.BIN {BDA_MEMORY}")
    result = RunSession(session)
    missing = result.Missing("BEFORE.BIN", "OUT.TXT", "EXIT.TXT", "SCREEN.BIN", "AFTER.BIN")
    if missing:
        raise SessionFailed(f"the emulated PC did not finish the run: {missing}")
    try:
        run = ParseRun(result.files, "OUT.TXT", "EXIT.TXT")
    except ValueError:
        raise SessionFailed(f"DOS could not start {options.program}.COM")
    return Shown(options, BdaDump.FromMemory(result.files["BEFORE.BIN"]),
                 BdaDump.FromMemory(result.files["AFTER.BIN"]),
                 Screen.FromMemory(result.files["SCREEN.BIN"]), run)


def WebServer(directory):
    """A plain static server of `directory` on a free port of 127.0.0.1."""
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=directory)
    return http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)


def ServeWeb(directory):
    """Serves the page until Ctrl-C."""
    with WebServer(directory) as server:
        print(f"The web page is at http://127.0.0.1:{server.server_address[1]}/ "
              "(Ctrl-C stops the server)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


def Prepare(target):
    """Builds `target` in build/; returns (the programs' folder, the helpers')."""
    build = os.path.join(ROOT, "build")
    Build(build, target)
    return os.path.join(build, "dos"), os.path.join(build, "tests", "dos", "helpers")


def main(argv, prepare=Prepare):
    """Returns the program's exit code, or one of dosrun's own (FAILED,
    DID_NOT_RUN, NOT_INSTALLED) with the reason on standard error."""
    try:
        options = ParseCommandLine(argv)
    except UsageError as e:
        sys.stderr.write(f"dosrun: {e}\n{MakeParser().format_usage()}")
        return FAILED
    if options.window and not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
        sys.stderr.write("dosrun: no display for --window; running without a window\n")
        options.window = False
    try:
        if options.web:
            prepare("web")  # the page's target (the helpers come along)
            return ServeWeb(os.path.join(ROOT, "build", "dist", "web"))
        out, exit_code, _ = RunProgram(options, *prepare(options.program))
    except NotInstalled as e:
        sys.stderr.write(f"dosrun: {e}\n")
        return NOT_INSTALLED
    except SessionFailed as e:
        sys.stderr.write(f"dosrun: {e}\n")
        return DID_NOT_RUN
    except (BuildFailed, NotPossible) as e:
        sys.stderr.write(f"dosrun: {e}\n")
        return FAILED
    sys.stdout.write(out)
    if exit_code is None:
        sys.stderr.write("dosrun: the program's exit code is not one the batch tells exactly\n")
        return FAILED
    return exit_code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
