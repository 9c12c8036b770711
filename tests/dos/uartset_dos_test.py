"""UARTSET.COM on an emulated PC: screen transcripts, BIOS data area, exit
codes, standard output and the Ctrl-Break/Ctrl-C vectors, one DOSBox session
per machine set-up."""

import argparse
import os
import re
import sys
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dosbox_session import (TIMED_OUT, BdaDump, Machine, ReportCases, RunSessions,  # noqa: E402
                            Screen, Session)

BANNER = ("\r\n"
          "UARTSET - Add COMM Port Address to Low Memory Version 1.20, 07/27/91\r\n"
          "Copyright (C) 1989-91 dosmaint\r\n"
          "Bug reports and comments: the dosmaint project\r\n"
          "\r\n"
          "\r\n")

OLD_TWO_PORTS = ("\r\n"
                 "OLD SETTINGS : \r\n"
                 "\r\n"
                 "    COM1 : 03F8\r\n"
                 "    COM2 : 02F8\r\n"
                 "\r\n")

COM3_EXAMPLE = (BANNER + OLD_TWO_PORTS +
                "\r\n"
                "NEW SETTINGS : \r\n"
                "\r\n"
                "    COM1 : 03F8\r\n"
                "    COM2 : 02F8\r\n"
                "    COM3 : 03E8\r\n"
                "\r\n")

COM4_AFTER_COM3 = (BANNER +
                   "\r\n"
                   "OLD SETTINGS : \r\n"
                   "\r\n"
                   "    COM1 : 03F8\r\n"
                   "    COM2 : 02F8\r\n"
                   "    COM3 : 03E8\r\n"
                   "\r\n"
                   "\r\n"
                   "NEW SETTINGS : \r\n"
                   "\r\n"
                   "    COM1 : 03F8\r\n"
                   "    COM2 : 02F8\r\n"
                   "    COM3 : 03E8\r\n"
                   "    COM4 : 02E8\r\n"
                   "\r\n")

USAGE = (BANNER +
         "Usage: UARTSET [PORT] [ADDRESS]\r\n"
         "PORT     - Port to add\r\n"
         "ADDRESS  - Address of Port\r\n"
         "\r\n"
         "Example: UARTSE COM3 3E8\r\n"
         "\r\n"
         "\r\n"
         "CURRENT SETTINGS : \r\n"
         "\r\n"
         "    COM1 : 03F8\r\n"
         "    COM2 : 02F8\r\n"
         "\r\n")

INVALID_PORT = (BANNER + OLD_TWO_PORTS +
                "\r\n"
                "\r\n"
                "Invalid port: only can add COM1, COM2, COM3 or COM4\r\n"
                "\r\n")

COM3_MISSING = (BANNER + OLD_TWO_PORTS +
                "\r\n"
                "You must install COM3 first!\r\n")

# The break is raised at the first cursor update, so it takes effect after
# the banner's first (empty) line.
BREAK_AT_FIRST_LINE = "\r\n^C\r\n"

TWO_PORTS = ((0x03F8, 0x02F8, 0x0000, 0x0000), 0xD4)  # as DOSBox starts
THREE_PORTS = ((0x03F8, 0x02F8, 0x03E8, 0x0000), 0xD6)
FOUR_PORTS = ((0x03F8, 0x02F8, 0x03E8, 0x02E8), 0xD8)

# A tail of single "/" items, one heap block each, more than a small heap holds.
MANY_ITEMS = "/" * 100
SQUEEZED_PARAGRAPHS = 0x300  # memory RUNPROG /M leaves UARTSET: 12 KiB


@dataclass
class Case:
    name: str
    args: str
    transcript: str              # what UARTSET writes on the screen
    exit_code: int
    bda_after: tuple             # (table, equipment); None: as before the run
    bda_before: tuple = None     # set with BDASET first; None: left as it is
    video: tuple = (3, 0, 0)     # VIDSET mode, row, column before the run
    paint: int = None            # VIDSET attribute painted over the screen
    mode_after: int = None       # video mode after the run; None: video[0]
    runner: str = "RUNPROG"      # or "DIRECT": from the batch, ERRORLEVEL read
    stdout: str = ""             # regular expression for UARTSET's stdout


MAIN_CASES = [
    Case("Com3Example", "COM3 3E8", COM3_EXAMPLE, 0, THREE_PORTS, runner="DIRECT"),
    Case("Com4AfterCom3InAnotherRun", "COM4 2E8", COM4_AFTER_COM3, 0, FOUR_PORTS),
    Case("NoParametersShowsUsage", "", USAGE, 0, None, bda_before=TWO_PORTS),
    Case("InvalidPortEndsWithTwo", "COM5 3E8", INVALID_PORT, 2, None, bda_before=TWO_PORTS),
    Case("MissingPreviousPortEndsWithThree", "COM4 2E8", COM3_MISSING, 3, None,
         bda_before=TWO_PORTS),
    Case("GraphicsModeSwitchedToColourText", "COM3 3E8", COM3_EXAMPLE, 0, THREE_PORTS,
         bda_before=TWO_PORTS, video=(0x13, 0, 0), mode_after=3),
    Case("BottomRowScrolls", "COM3 3E8", COM3_EXAMPLE, 0, THREE_PORTS, bda_before=TWO_PORTS,
         video=(3, 24, 0)),
    Case("AttributeUnderCursorWithoutBlink", "COM3 3E8", COM3_EXAMPLE, 0, THREE_PORTS,
         bda_before=TWO_PORTS, video=(3, 2, 5), paint=0x9E),
]

FAULT_CASES = [
    Case("HeapExhaustedIsRuntimeError203", MANY_ITEMS, "", 203, None, bda_before=TWO_PORTS,
         runner=f"RUNPROG /M {SQUEEZED_PARAGRAPHS:X}",
         stdout=r"Runtime error 203 at 0000:(?P<offset>[0-9A-F]{4})\.\r\n"),
    Case("CtrlBreakEmptiesKeyboardAndEndsWith255", "COM3 3E8", BREAK_AT_FIRST_LINE, 255, None,
         bda_before=TWO_PORTS, runner="RUNPROG /B /K"),
    Case("CtrlCEndsWith255", "COM3 3E8", BREAK_AT_FIRST_LINE, 255, None,
         bda_before=TWO_PORTS, runner="RUNPROG /C"),
]

HERCULES_CASES = [
    Case("HerculesMonochromeText", "COM3 3E8", COM3_EXAMPLE, 0, THREE_PORTS, video=(7, 0, 0)),
]

SESSIONS = {
    "main": (Machine(), MAIN_CASES),
    "faults": (Machine(), FAULT_CASES),
    "hercules": (Machine(kind="hercules"), HERCULES_CASES),
}


def BatchLines(index, case):
    lines = []
    if case.bda_before:
        table, equipment = case.bda_before
        lines.append("BDASET " + " ".join(f"{w:04X}" for w in table) + f" {equipment:02X}")
    mode, row, column = case.video
    lines.append(f"VIDSET {mode:X} {row:X} {column:X}" +
                 (f" {case.paint:X}" if case.paint is not None else ""))
    lines.append(f"BDADUMP > P{index}.TXT")
    if case.runner == "DIRECT":
        lines.append(f"UARTSET {case.args} > O{index}.TXT")
        lines.append(f"IF ERRORLEVEL 1 ECHO EXIT NOT 00> E{index}.TXT")
        lines.append(f"IF NOT ERRORLEVEL 1 ECHO EXIT 00> E{index}.TXT")
    else:
        lines.append(f"{case.runner} UARTSET.COM {case.args} > O{index}.TXT")
    lines.append(f"SCRDUMP > S{index}.TXT")
    lines.append(f"BDADUMP > A{index}.TXT")
    return lines


def ExpectedScreen(case):
    mode, row, column = case.video
    mode_after = case.mode_after if case.mode_after is not None else mode
    paint = case.paint if case.paint is not None else 0x07
    screen = Screen.Blank(mode_after, 80, 25, paint)
    if case.mode_after is None:  # a mode switch homes the cursor
        screen.cursor = (row, column)
    screen.Put(case.transcript, paint & 0x7F)
    return screen


def CheckCase(index, case, files, com_size, session_vectors):
    """Returns the list of what went wrong in one case. `session_vectors` are
    vectors 1Bh/23h as the session began: a run that left its own handler
    behind shows in every later case too."""
    errors = []

    def File(prefix):
        name = f"{prefix}{index}.TXT"
        if name not in files:
            hung = " (the session hung)" if TIMED_OUT in files else ""
            errors.append(f"{name} was not written{hung}")
            return None
        return files[name]

    before, after, screen_dump, out = File("P"), File("A"), File("S"), File("O")
    if None in (before, after, screen_dump, out):
        return errors
    before, after = BdaDump.Parse(before), BdaDump.Parse(after)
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

    if case.runner == "DIRECT":
        stdout, exit_text = out, File("E") or b""
        if exit_text.replace(b" ", b"") != b"EXIT00\r\n":
            errors.append(f"ERRORLEVEL: {exit_text!r}")
    else:
        m = re.fullmatch(rb"(.*)EXIT ([0-9A-F]{2})\r\n", out, re.S)
        if not m:
            errors.append(f"RUNPROG output: {out!r}")
            return errors
        stdout = m.group(1)
        if int(m.group(2), 16) != case.exit_code:
            errors.append(f"exit code {int(m.group(2), 16)}, expected {case.exit_code}")
    m = re.fullmatch(case.stdout.encode(), stdout)
    if not m:
        errors.append(f"standard output {stdout!r}, expected {case.stdout!r}")
    elif "offset" in m.groupdict() and not int(m.group("offset"), 16) < com_size:
        errors.append(f"fault offset {m.group('offset')} outside the program's code")

    screen, expected = Screen.Parse(screen_dump), ExpectedScreen(case)
    if screen.Text() != expected.Text():
        errors.append("screen text:\n" + screen.Text() + "expected:\n" + expected.Text())
    elif screen.cells != expected.cells:
        wrong = [(r, c, screen.cells[r][c], expected.cells[r][c])
                 for r in range(expected.rows) for c in range(expected.columns)
                 if screen.cells[r][c] != expected.cells[r][c]]
        errors.append(f"{len(wrong)} cells differ (row, column, got, expected): {wrong[:5]}")
    if (screen.mode, screen.columns, screen.rows) != (expected.mode, 80, 25):
        errors.append(f"mode {screen.mode:02X} {screen.columns}x{screen.rows}")
    if screen.cursor != expected.cursor:
        errors.append(f"cursor {screen.cursor}, expected {expected.cursor}")
    return errors


def RunSession(name, uartset, helpers):
    machine, cases = SESSIONS[name]
    programs = {"UARTSET.COM": uartset}
    for helper in ("BDASET", "BDADUMP", "SCRDUMP", "VIDSET", "RUNPROG"):
        programs[f"{helper}.COM"] = os.path.join(helpers, f"{helper}.COM")
    session = Session(machine, programs)
    for index, case in enumerate(cases):
        session.Add(*BatchLines(index, case))
    files = session.Run()
    com_size = os.path.getsize(uartset)
    if "P0.TXT" not in files:
        return [(case.name, ["the session wrote no files"]) for case in cases]
    session_vectors = BdaDump.Parse(files["P0.TXT"]).vectors
    return [(case.name, CheckCase(index, case, files, com_size, session_vectors))
            for index, case in enumerate(cases)]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--uartset", required=True)
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--session", action="append", choices=sorted(SESSIONS))
    args = parser.parse_args()
    names = args.session or sorted(SESSIONS)
    return ReportCases(RunSessions(names, lambda n: RunSession(n, args.uartset, args.helpers)))


if __name__ == "__main__":
    sys.exit(main())
