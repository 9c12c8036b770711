"""UARTSET.COM and HEADSWP.COM on an 8086 and a 286 (DOSBox-X), with the video
cards such machines had: each program says "Needs an 80386 or later." through
DOS and ends with exit code 1, and UARTSET leaves the BIOS data area's serial
cells, the Ctrl-Break and Ctrl-C vectors, the cursor and video memory as
they were. The helpers that look are 8086 code (MEMSAVE), one session per
machine."""

import argparse
import sys
from dataclasses import dataclass

from dospc import Machine, run, Session
from dospc.helpers import helper_files
from dospc.records import parse_run, run_lines
from support.report import report_cases, run_sessions

MESSAGE = b"Needs an 80386 or later.\r\n"
BDA_SERIAL = ("the COM table and the equipment byte", "40:0:12")
VECTORS = ("vectors 1Bh and 23h", "0:6C:4 0:8C:4")
CURSOR = ("the cursor", "40:50:2")


@dataclass
class Case:
    name: str
    program: str
    args: str


CASES = [
    Case("UartsetAddingCom3", "UARTSET", "COM3 3E8"),
    Case("UartsetUsage", "UARTSET", ""),
    Case("HeadswpCleaningA", "HEADSWP", "A:"),
    Case("HeadswpUsage", "HEADSWP", ""),
]

# Processors and the cards that went with them.
SESSIONS = {
    "i8086_cga": Machine("dosbox-x", video="cga", cpu="8086"),
    "i8086_mda": Machine("dosbox-x", video="mda", cpu="8086"),
    "i286_ega": Machine("dosbox-x", video="ega", cpu="286"),
    "i286_vgaonly": Machine("dosbox-x", video="vgaonly", cpu="286"),
}


def monochrome(machine):
    return machine.video in ("mda", "hercules")


def watched_state(machine):
    """(what, MEMSAVE ranges) of the state a run must leave alone."""
    segment = "B000" if monochrome(machine) else "B800"
    return [BDA_SERIAL, VECTORS, CURSOR, ("video memory", f"{segment}:0:FA0")]


def batch_lines(index, case, watched):
    ranges = " ".join(r for _, r in watched)
    return ([f"MEMSAVE B{index}.BIN {ranges}"]
            + run_lines(case.program, case.args, f"O{index}.TXT", direct=True,
                        exit_to=f"E{index}.TXT")
            + [f"MEMSAVE A{index}.BIN {ranges}"])


def split(data, watched):
    """The MEMSAVE file cut into the watched parts."""
    parts, at = [], 0
    for _, ranges in watched:
        size = sum(int(r.split(":")[2], 16) for r in ranges.split())
        parts.append(data[at:at + size])
        at += size
    return parts


def check_case(index, case, result, watched):
    missing = result.what_is_missing(f"B{index}.BIN", f"A{index}.BIN")
    try:
        if missing:
            raise ValueError(missing)
        run = parse_run(result.files, f"O{index}.TXT", f"E{index}.TXT")
    except ValueError as e:
        return [str(e)]
    errors = []
    if run.stdout != MESSAGE:
        errors.append(f"standard output {run.stdout!r}, expected {MESSAGE!r}")
    if run.exit_code != 1:
        errors.append(f"exit code {run.exit_code}, expected 1")
    before = split(result.files[f"B{index}.BIN"], watched)
    after = split(result.files[f"A{index}.BIN"], watched)
    for (what, _), b, a in zip(watched, before, after):
        if a != b:
            changed = [i for i in range(len(b)) if a[i:i + 1] != b[i:i + 1]]
            errors.append(f"{what} changed at byte {changed[0]} ({len(changed)} bytes)")
    return errors


def run_session(name, uartset, headswp, helpers):
    machine = SESSIONS[name]
    watched = watched_state(machine)
    session = Session(machine, {"UARTSET.COM": uartset, "HEADSWP.COM": headswp,
                                **helper_files(helpers, "MEMSAVE", "SETMODE", "ENDCLOSE")})
    # Some text and the cursor below it, not at the bottom where it stays
    # when text scrolls.
    mode = 7 if monochrome(machine) else 3
    session.add(f"SETMODE {mode} 5 A", "ECHO Text before the runs")
    for index, case in enumerate(CASES):
        session.add(*batch_lines(index, case, watched))
    result = run(session)
    return [(case.name, check_case(index, case, result, watched))
            for index, case in enumerate(CASES)]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--uartset", required=True)
    parser.add_argument("--headswp", required=True)
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--session", action="append", choices=sorted(SESSIONS))
    args = parser.parse_args()
    names = args.session or sorted(SESSIONS)
    return report_cases(run_sessions(
        names, lambda n: run_session(n, args.uartset, args.headswp, args.helpers)))


if __name__ == "__main__":
    sys.exit(main())
