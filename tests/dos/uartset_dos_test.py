"""UARTSET.COM on an emulated PC: screens, BIOS data area, exit codes,
standard output and the Ctrl-Break/Ctrl-C vectors, one session per machine
set-up. The vectors are seen after each run and, for a run through RUNPROG,
as UARTSET leaves them at its own INT 21h AH=4Ch (RUNPROG /V): DOS puts
INT 23h back from the PSP after the end, so only that record shows a
handler left behind, through which Ctrl-C would jump until the end. On a
processor before the 80386 each case's command line must be refused
(support/old_cpus.py)."""

import argparse
import dataclasses
import os
import re
import sys
from dataclasses import dataclass

from dospc import EMULATORS, Machine, run, Session
from dospc.disks import CMOS_DRIVE_TYPES
from support.expected import expected_screen, lines, transcript
from dospc.helpers import helper_files
from support.link_map import memory_paragraphs
from support import old_cpus
import ld_map
from dospc.records import BdaDump, parse_run, run_lines
from support.report import report_cases, run_sessions
from dospc.screens import Screen

# (COM table, equipment byte), as BDASET sets them: DOSBox's bits.
TWO_PORTS = ((0x03F8, 0x02F8, 0x0000, 0x0000), 0xD4)
THREE_PORTS = ((0x03F8, 0x02F8, 0x03E8, 0x0000), 0xD6)
FOUR_PORTS = ((0x03F8, 0x02F8, 0x03E8, 0x02E8), 0xD8)


@dataclass(frozen=True)
class PowerOn:
    """A COM table with the equipment byte each PC starts with for that
    many ports (its record's bits, which differ from DOSBox's)."""
    table: tuple

    def on(self, emulator):
        return self.table, EMULATORS[emulator].power_on_equipment(sum(1 for w in self.table if w))


THREE_AT_POWER_ON, FOUR_AT_POWER_ON = PowerOn(THREE_PORTS[0]), PowerOn(FOUR_PORTS[0])

# A tail of single "/" items, one heap block each, more than a small heap holds.
MANY_ITEMS = "/" * 100
# Memory RUNPROG /M leaves UARTSET: what it needs to start and 1 KiB of heap,
# room for about a dozen items.
SQUEEZED_EXTRA = 0x40


@dataclass
class Case:
    name: str
    args: str
    screen: str                  # expected screen, tests/screens/uartset/NAME.txt
    transcript: str              # what UARTSET writes, tests/transcripts/uartset/NAME.txt
    exit_code: int
    bda_after: tuple             # (table, equipment); None: as before the run
    bda_before: tuple = None     # set with BDASET first; None: left as it is
    video: tuple = (3, 0, 0)     # VIDSET mode, row, column before the run
    paint: int = None            # VIDSET attribute painted over the screen
    columns_cell: int = None     # VIDSET value for 40:4Ah after the mode set
    mode_after: int = None       # video mode after the run; None: video[0]
    direct: bool = False         # started from the batch, exit code by ERRORLEVEL
    runner: str = ""             # RUNPROG's options
    stdout: str = ""             # regular expression for UARTSET's stdout


def on_pc(case, emulator):
    """The case with its power-on expectations as `emulator` has them."""
    if isinstance(case.bda_after, PowerOn):
        return dataclasses.replace(case, bda_after=case.bda_after.on(emulator))
    return case


MAIN_CASES = [
    Case("Com3Example", "COM3 3E8", "com3_example", "com3_example", 0, THREE_AT_POWER_ON,
         direct=True),
    Case("Com4AfterCom3InAnotherRun", "COM4 2E8", "com4_after_com3", "com4_after_com3", 0,
         FOUR_AT_POWER_ON),
    Case("NoParametersShowsUsage", "", "usage", "usage", 0, None, bda_before=TWO_PORTS),
    Case("InvalidPortEndsWithTwo", "COM5 3E8", "invalid_port", "invalid_port", 2, None,
         bda_before=TWO_PORTS, direct=True),
    Case("MissingPreviousPortEndsWithThree", "COM4 2E8", "com3_missing", "com3_missing", 3,
         None, bda_before=TWO_PORTS),
    Case("GraphicsModeSwitchedToColourText", "COM3 3E8", "com3_example", "com3_example", 0,
         THREE_PORTS, bda_before=TWO_PORTS, video=(0x13, 0, 0), mode_after=3),
    Case("BottomRowScrolls", "COM3 3E8", "com3_example_bottom_row", "com3_example", 0,
         THREE_PORTS, bda_before=TWO_PORTS, video=(3, 24, 0)),
    Case("AttributeUnderCursorWithoutBlink", "COM3 3E8", "com3_example_painted",
         "com3_example", 0, THREE_PORTS, bda_before=TWO_PORTS, video=(3, 2, 5), paint=0x9E),
]

FAULT_CASES = [
    Case("HeapExhaustedIsRuntimeError203", MANY_ITEMS, "blank", None, 203, None,
         bda_before=TWO_PORTS, runner="/M {squeezed:X}",
         stdout=r"Runtime error 203 at 0000:(?P<offset>[0-9A-F]{4})\.\r\n"),
    # The break is raised at the first cursor update, so it takes effect
    # after the banner's first (empty) line; Ctrl-Break comes with DS on the
    # BIOS data area, as from the keyboard interrupt, Ctrl-C with UARTSET's.
    Case("CtrlBreakEmptiesKeyboardAndEndsWith255", "COM3 3E8", "break_at_first_line",
         "break_at_first_line", 255, None, bda_before=TWO_PORTS, runner="/B /K"),
    Case("CtrlCEndsWith255", "COM3 3E8", "break_at_first_line", "break_at_first_line", 255,
         None, bda_before=TWO_PORTS, runner="/C"),
    # A data area that claims no width, or one past any display, is taken
    # as 80 columns.
    Case("ZeroColumnsCellTakenAs80", "COM3 3E8", "com3_example", "com3_example", 0,
         THREE_PORTS, bda_before=TWO_PORTS, columns_cell=0),
    Case("Columns8000hCellTakenAs80", "COM3 3E8", "com3_example", "com3_example", 0,
         THREE_PORTS, bda_before=TWO_PORTS, columns_cell=0x8000),
]

MONOCHROME_CASES = [
    Case("MonochromeText", "COM3 3E8", "com3_example", "com3_example", 0, THREE_AT_POWER_ON,
         video=(7, 0, 0)),
]

SESSIONS = {
    "dosbox": {
        "main": (Machine(), MAIN_CASES),
        "faults": (Machine(), FAULT_CASES),
        "hercules": (Machine(video="hercules"), MONOCHROME_CASES),
    },
    # Mode 7 is a VGA mode too: QEMU shows the monochrome case on its VGA,
    # after main's cases, so from the two ports BDASET sets. On a PC without a
    # floppy drive too: each session first checks that drive A: is the one
    # its Machine asks for.
    "qemu": {
        "main": (Machine(), MAIN_CASES + [
            dataclasses.replace(case, bda_before=TWO_PORTS, bda_after=THREE_PORTS)
            for case in MONOCHROME_CASES]),
        "faults": (Machine(), FAULT_CASES),
        "nodrive": (Machine(floppy_drive=0), MAIN_CASES[:2]),
    },
}


def com3(name, screen, video, **fields):
    return Case(name, "COM3 3E8", screen, "com3_example", 0, THREE_PORTS, bda_before=TWO_PORTS,
                video=video, **fields)


def text_cases(mode):
    """UARTSET's screen in a text mode: from the top, from the bottom row
    (scrolling) and over a painted attribute."""
    return [com3("FromTheTop", "com3_example", (mode, 0, 0)),
            com3("BottomRowScrolls", "com3_example_bottom_row", (mode, 24, 0)),
            com3("AttributeUnderCursorWithoutBlink", "com3_example_painted", (mode, 2, 5),
                 paint=0x9E)]


def graphics_case(mode):
    return com3("GraphicsModeSwitchedToColourText", "com3_example", (mode, 0, 0), mode_after=3)


FORTY_COLUMNS = com3("FortyColumns", "com3_example_40_columns", (1, 0, 0))
MONOCHROME_TEXT = com3("MonochromeText", "com3_example", (7, 0, 0))  # at B000h

# DOSBox-X: the same sessions, the main cases also on a 486 and a Pentium,
# and UARTSET's screen on each classic video card in its own modes.
SESSIONS["dosbox-x"] = {
    **SESSIONS["dosbox"],
    "hercules": (Machine(video="hercules"), MONOCHROME_CASES + text_cases(7)),
    "svga_s3": (Machine(cpu="pentium"), MAIN_CASES + [FORTY_COLUMNS, MONOCHROME_TEXT]),
    "vgaonly": (Machine(video="vgaonly", cpu="486"),
                MAIN_CASES + [FORTY_COLUMNS, MONOCHROME_TEXT]),
    "ega": (Machine(video="ega"), text_cases(3) + [graphics_case(0x10), FORTY_COLUMNS,
                                                   MONOCHROME_TEXT]),
    "cga": (Machine(video="cga"), text_cases(3) + [graphics_case(0x04), FORTY_COLUMNS]),
    "mda": (Machine(video="mda"), text_cases(7)),
}
# DOSBox's sessions that an emulator's PC cannot be, and why (its record).
NOT_RUN = {emulator: {name: why for name, (machine, _) in SESSIONS["dosbox"].items()
                      if name not in sessions and (why := EMULATORS[emulator].refusal(
                          dataclasses.replace(machine, emulator=emulator)))}
           for emulator, sessions in SESSIONS.items()}


# RUNPROG /V's record of the vectors at the program's AH=4Ch, among its own
# lines before its EXIT line.
AT_EXIT = re.compile(rb"^AT EXIT (?:1B (\S+) 23 (\S+)|NONE)\r$", re.M)
# Its record of a program that ended otherwise.
NO_EXIT_CALL = "no INT 21h AH=4Ch"


def exit_vectors(run):
    """Vectors 1Bh/23h at the program's AH=4Ch as the run's record holds
    them, NO_EXIT_CALL, or None when RUNPROG printed no record."""
    m = AT_EXIT.search(run.runner_lines)
    if not m:
        return None
    return (m.group(1).decode(), m.group(2).decode()) if m.group(1) else NO_EXIT_CALL


def batch_lines(index, case):
    lines = []
    if case.bda_before:
        table, equipment = case.bda_before
        lines.append("BDASET " + " ".join(f"{w:04X}" for w in table) + f" {equipment:02X}")
    mode, row, column = case.video
    vidset = f"VIDSET {mode:X} {row:X} {column:X}"
    if case.paint is not None or case.columns_cell is not None:
        vidset += f" {case.paint if case.paint is not None else 0x07:X}"
    if case.columns_cell is not None:
        vidset += f" {case.columns_cell:X}"
    lines.append(vidset)
    lines.append(f"BDADUMP > P{index}.TXT")
    lines += run_lines("UARTSET", case.args, f"O{index}.TXT", direct=case.direct,
                       exit_to=f"E{index}.TXT", runner=f"/V {case.runner}".rstrip())
    # Where the case has set the columns cell, the screen is read 80 columns wide.
    lines.append(f"SCRDUMP{' 50' if case.columns_cell is not None else ''} > S{index}.TXT")
    lines.append(f"BDADUMP > A{index}.TXT")
    return lines


def wrapped(transcript, columns):
    """The transcript's lines cut to the screen's width, as the screen
    writer continues a long line on the next row."""
    lines = transcript.split(b"\r\n")
    return b"\r\n".join(line[i:i + columns] for line in lines
                        for i in range(0, max(len(line), 1), columns))


# A near call with a 32-bit return address, as g++ -m16 calls (calll): the
# operand-size prefix, E8 and a 32-bit displacement from the next
# instruction.
CALLL = b"\x66\xe8"
CALLL_SIZE = 6


def call_before(com, map_file, place):
    """What is wrong with `place` (an offset in the program's code, counted
    from 100h) as the place of a fatal error: the bytes right before it must
    be a call to RaiseFatalError (the link map's), its return address."""
    target = ld_map.read(map_file).symbol("RaiseFatalError")
    at = place - CALLL_SIZE  # offsets in the file: the image starts at 100h
    code = com[at:place] if at >= 0 else b""
    if len(code) != CALLL_SIZE or code[:2] != CALLL:
        return f"the bytes before 0000:{place:04X} are {code.hex(' ')}, not a call (calll)"
    called = (0x100 + place + int.from_bytes(code[2:], "little", signed=True)) & 0xFFFF
    if called != target:
        return (f"the call before 0000:{place:04X} goes to {called:04X}h, not to "
                f"RaiseFatalError at {target:04X}h")
    return None


def check_case(index, case, result, com, map_file, session_vectors):
    """Returns the list of what went wrong in one case. `session_vectors` are
    vectors 1Bh/23h as the session began: a run that left its own handler
    behind shows in every later case too."""
    missing = result.what_is_missing(f"P{index}.TXT", f"A{index}.TXT", f"S{index}.TXT")
    try:
        if missing:
            raise ValueError(missing)
        run = parse_run(result.files, f"O{index}.TXT", f"E{index}.TXT" if case.direct else None)
        at_exit = exit_vectors(run)
    except ValueError as e:
        return [str(e)]
    errors = []
    if not case.direct and at_exit != session_vectors:
        errors.append(f"vectors 1Bh/23h at UARTSET's own end {at_exit or 'not recorded'}, "
                      f"expected those of the session's start, {session_vectors}")
    files = result.files
    before, after = BdaDump.parse(files[f"P{index}.TXT"]), BdaDump.parse(files[f"A{index}.TXT"])
    if case.bda_before and (before.table, before.equipment) != case.bda_before:
        errors.append(f"BDASET did not take: {before}")
    expected_bda = case.bda_after or (before.table, before.equipment)
    if (after.table, after.equipment) != expected_bda:
        errors.append(f"BDA after the run {after.table} {after.equipment:02X}, "
                      f"expected {expected_bda}")
    if after.keys_waiting:
        errors.append("keys left in the BIOS keyboard buffer")
    if after.vectors != before.vectors or before.vectors != session_vectors:
        errors.append(f"vectors 1Bh/23h {before.vectors} before, {after.vectors} after, "
                      f"{session_vectors} at the start of the session")
    if run.exit_code != case.exit_code:
        errors.append(f"exit code {run.exit_code}, expected {case.exit_code}")
    m = re.fullmatch(case.stdout.encode(), run.stdout)
    if not m:
        errors.append(f"standard output {run.stdout!r}, expected {case.stdout!r}")
    elif "offset" in m.groupdict():
        # The place of the fault is right after the call that raised it.
        if wrong := call_before(com, map_file, int(m.group("offset"), 16)):
            errors.append(wrong)

    mode_after = case.mode_after if case.mode_after is not None else case.video[0]
    screen = Screen.parse(files[f"S{index}.TXT"])
    expected = expected_screen(f"uartset/{case.screen}.txt", mode_after)
    errors += screen.differences(expected)
    if screen.mode != mode_after:
        errors.append(f"mode {screen.mode:02X}, expected {mode_after:02X}")
    # The screen file and the transcript file must tell the same text: the
    # screen shows the transcript's last lines (the rest scrolled away).
    shown = lines(expected.text())
    written = lines(wrapped(transcript(f"uartset/{case.transcript}.txt") if case.transcript
                            else b"", expected.columns))
    if written[len(written) - len(shown):] != shown:
        errors.append(f"screens/uartset/{case.screen}.txt and the transcript disagree")
    return errors


# The fault that the record at AH=4Ch is there for, planted by LEAVE23: INT
# 23h left on its own handler, which DOS puts back after the end.
LEFT_BEHIND_LINES = ["RUNPROG /V LEAVE23.COM > LEFT.TXT", "BDADUMP > LEFTA.TXT"]


def check_left_behind(result, session_vectors):
    """Whether the record saw LEAVE23's vector, which the check after the end
    cannot see."""
    try:
        at_exit = exit_vectors(parse_run(result.files, "LEFT.TXT"))
        after = BdaDump.parse(result.files.get("LEFTA.TXT", b"")).vectors
    except ValueError as e:
        return [str(e)]
    errors = []
    if not isinstance(at_exit, tuple) or at_exit[0] != session_vectors[0] or \
            at_exit[1] == session_vectors[1]:
        errors.append(f"RUNPROG /V recorded {at_exit} at LEAVE23's end, expected 1Bh as at the "
                      f"session's start {session_vectors} and 23h on LEAVE23's handler")
    if after != session_vectors:
        errors.append(f"vectors 1Bh/23h {after} after LEAVE23's end, expected DOS to have "
                      f"put back {session_vectors}")
    return errors


def check_pc(emulator, machine, printed):
    """Whether drive A: is the one `machine` asks for: BIOSDISK P's answer
    against the type the emulator's record gives (no diskette in it)."""
    want = EMULATORS[emulator].drive_type(machine, None)
    m = re.fullmatch(rb"CF (\d) AH [0-9A-F]{2} BL ([0-9A-F]{2}) .*\r\n", printed or b"")
    got = m and (None if m.group(1) == b"1" else CMOS_DRIVE_TYPES.get(int(m.group(2), 16), 0))
    if not m or got != want:
        return [f"drive A: should be {f'a {want} KB drive' if want else 'one with no type'}; "
                f"INT 13h fn 08h said {printed!r}"]
    return []


def run_session(name, emulator, uartset, map_file, helpers, cpu=None):
    machine, cases = SESSIONS[emulator][name]
    if cpu:
        machine = dataclasses.replace(machine, cpu=cpu)
    machine = dataclasses.replace(machine, emulator=emulator)
    if old_cpus.refuses(machine.cpu):
        # Each case's command line, refused before anything changes.
        return old_cpus.run_refusals(machine, "UARTSET", uartset, helpers, [
            old_cpus.Refusal(case.name, case.args, case.video) for case in cases])
    with open(uartset, "rb") as f:
        com = f.read()
    squeezed = memory_paragraphs(map_file) + SQUEEZED_EXTRA
    cases = [on_pc(case, emulator) for case in cases]
    cases = [dataclasses.replace(case, runner=case.runner.format(squeezed=squeezed))
             for case in cases]
    files = {"UARTSET.COM": uartset,
             **helper_files(helpers, "BDASET", "BDADUMP", "SCRDUMP", "VIDSET", "RUNPROG",
                            "ENDCLOSE", "BIOSDISK")}
    planted = name == "faults"
    if planted:
        files["LEAVE23.COM"] = os.path.join(helpers, "LEAVE23.COM")
    session = Session(machine, files, ["BIOSDISK P 00 > DRIVE.TXT"])
    for index, case in enumerate(cases):
        session.add(*batch_lines(index, case))
    if planted:
        session.add(*LEFT_BEHIND_LINES)
    result = run(session)
    if "P0.TXT" not in result.files:
        return [(case.name, [result.what_is_missing("P0.TXT") + "\n" + result.console[-2000:]])
                for case in cases]
    session_vectors = BdaDump.parse(result.files["P0.TXT"]).vectors
    return [("DriveAsAsked", check_pc(emulator, machine, result.files.get("DRIVE.TXT")))] + [
        (case.name, check_case(index, case, result, com, map_file, session_vectors))
        for index, case in enumerate(cases)] + (
        [("AtExitRecordSeesVectorLeftBehind", check_left_behind(result, session_vectors))]
        if planted else [])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--uartset", required=True)
    parser.add_argument("--map", required=True, help="its link map")
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--emulator", default="dosbox", choices=sorted(SESSIONS))
    parser.add_argument("--session", action="append",
                        choices=sorted({n for sessions in SESSIONS.values() for n in sessions}))
    parser.add_argument("--cpu", choices=EMULATORS["dosbox-x"].cpus,
                        help="every session's processor, in place of its own")
    args = parser.parse_args()
    sessions, not_run = SESSIONS[args.emulator], NOT_RUN.get(args.emulator, {})
    for name in args.session or []:
        if name in not_run:
            parser.error(f"session {name} is not run on {args.emulator}: {not_run[name]}")
        if name not in sessions:
            parser.error(f"{args.emulator} has no session {name} (its sessions: "
                         f"{', '.join(sorted(sessions))})")
    for name, why in not_run.items():
        print(f"[NOT RUN] {name}: {why}")
    names = args.session or sorted(sessions)
    return report_cases(run_sessions(
        names, lambda n: run_session(n, args.emulator, args.uartset, args.map, args.helpers,
                                     args.cpu)))


if __name__ == "__main__":
    sys.exit(main())
