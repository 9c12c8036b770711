"""HEADSWP.COM on an emulated PC with floppy images: standard output byte for
byte, exit codes, and every INT 13h call as INT13REC logged it, one DOSBox
session per mounted floppy."""

import argparse
import re
import sys
import tempfile
from dataclasses import dataclass

from dospc import Machine, Run, Session
from dospc.disks import MakeFloppy
from dospc.expected import Transcript
from dospc.helpers import HelperFiles
from dospc.records import ParseRun, RunLines
from dospc.report import ReportCases, RunSessions


def Text(name):
    return Transcript(f"headswp/{name}.txt").decode("cp437")


BANNER, USAGE, INVALID = Text("banner"), Text("usage"), Text("invalid")
DETECTED, NO_TRACK_COUNT = Text("detected"), Text("no_track_count")
TRACKS_40, TRACKS_80, FULL_RUN_TAIL = Text("tracks_40"), Text("tracks_80"), Text("full_run_tail")

# Other keys before each of the two Returns.
KEYS = b"ab\x1b \n\rxy\r"
NO_RETURN = b"abc"


@dataclass
class Case:
    name: str
    args: str
    stdout: str
    exit_code: int
    drive: int = 0          # BIOS drive the service is asked about
    passes: int = 0         # reads expected: two a pass
    last_track: int = 0
    detects: bool = True    # whether get drive parameters is called
    stdin: str = "KEYS.TXT"
    direct: bool = False    # started from the batch, exit code by ERRORLEVEL


def FullRun(announce):
    return announce + FULL_RUN_TAIL


FLOPPY_360K = [
    Case("FullRunDirect", "A:", FullRun(BANNER + DETECTED + TRACKS_40), 0, passes=10,
         last_track=39, direct=True),
    Case("FullRun", "A:", FullRun(BANNER + DETECTED + TRACKS_40), 0, passes=10, last_track=39),
    Case("OnePassNoHeader", "a: /P1 /NOH", FullRun(DETECTED + TRACKS_40), 0, passes=1,
         last_track=39),
    Case("ZeroPassesMean256", "A: /P0", FullRun(BANNER + DETECTED + TRACKS_40), 0, passes=256,
         last_track=39),
    Case("DetectionOverridesTracks", "A: /T80 /P2", FullRun(BANNER + DETECTED + TRACKS_40), 0,
         passes=2, last_track=39),
    Case("InputFromNul", "A: /P1", FullRun(BANNER + DETECTED + TRACKS_40), 0, passes=1,
         last_track=39, stdin="NUL"),
    Case("InputEndsWithoutReturn", "A: /P1", FullRun(BANNER + DETECTED + TRACKS_40), 0,
         passes=1, last_track=39, stdin="NORET.TXT"),
    Case("EmptyTail", "", BANNER + USAGE, 1, detects=False),
    Case("NoHeaderAlone", "/NOH", USAGE, 1, detects=False),
    Case("InvalidOption", "A: /X", INVALID, 1, detects=False),
    Case("EmptyDriveWithoutTracks", "B:", BANNER + NO_TRACK_COUNT, 1, drive=1),
    Case("EmptyDriveWith40Tracks", "B: /T40 /P2", FullRun(BANNER + TRACKS_40), 0, drive=1,
         passes=2, last_track=39),
    Case("EmptyDriveWith35Tracks", "B: /T35 /P1", FullRun(BANNER + TRACKS_80), 0, drive=1,
         passes=1, last_track=34),
    Case("EmptyDriveWithTrackWithoutDigits", "B: /T /P1", FullRun(BANNER + TRACKS_80), 0,
         drive=1, passes=1, last_track=255),
]


def EightyTracks():
    return [Case("FullRun", "A:", FullRun(BANNER + DETECTED + TRACKS_80), 0, passes=10,
                 last_track=79)]


SESSIONS = {
    "floppy360k": (360, FLOPPY_360K),
    "floppy720k": (720, EightyTracks()),
    "floppy1200k": (1200, EightyTracks()),
    "floppy1440k": (1440, EightyTracks()),
}

# DOSBox-X: the same sessions, spread over its 32-bit processors.
CPUS_ON = {"dosbox-x": {"floppy360k": "386", "floppy720k": "486", "floppy1200k": "pentium",
                        "floppy1440k": "486"}}


def BatchLines(index, case):
    return RunLines("HEADSWP", case.args, f"O{index}.TXT", stdin=case.stdin, direct=case.direct,
                    exit_to=f"E{index}.TXT") + [f"INT13REC D > D{index}.TXT"]


def ParseLog(data):
    """INT13REC D lines: [(ax, cx, dx, es, bx)]."""
    m = re.fullmatch(rb"((?:[0-9A-F]{4}(?: [0-9A-F]{4}){4}\r\n)*)END ([0-9A-F]{4})\r\n", data)
    if not m:
        raise ValueError(f"not an INT13REC log: {data[:80]!r}")
    entries = [tuple(int(w, 16) for w in line.split()) for line in m.group(1).split(b"\r\n")
               if line]
    if len(entries) != int(m.group(2), 16):
        raise ValueError("INT13REC count and lines disagree")
    return entries


def CheckCalls(case, calls):
    errors = []
    expected = 1 if case.detects else 0
    expected += 2 * case.passes
    if len(calls) != expected:
        return [f"{len(calls)} INT 13h calls, expected {expected}"]
    if case.detects:
        ax, _, dx, _, _ = calls[0]
        if ax >> 8 != 0x08 or dx & 0xFF != case.drive:
            errors.append(f"get drive parameters AX={ax:04X} DX={dx:04X}")
        calls = calls[1:]
    for i, (ax, cx, dx, es, bx) in enumerate(calls):
        track = 0 if i % 2 == 0 else case.last_track
        want_cx = (track & 0xFF) << 8 | (track >> 2 & 0xC0) | 1
        if (ax, cx, dx) != (0x0201, want_cx, case.drive):
            errors.append(f"read {i}: AX={ax:04X} CX={cx:04X} DX={dx:04X}, "
                          f"expected 0201 {want_cx:04X} {case.drive:04X}")
            break
        linear = es * 16 + bx
        if (linear & 0xFFFF) + 1024 > 0x10000:
            errors.append(f"read {i}: buffer {es:04X}:{bx:04X} straddles 64 KiB")
            break
    if len({(es, bx) for _, _, _, es, bx in calls}) > 1:
        errors.append("the reads use more than one buffer")
    return errors


def CheckCase(index, case, result, seen):
    try:
        run = ParseRun(result.files, f"O{index}.TXT", f"E{index}.TXT" if case.direct else None)
        entries = ParseLog(result.files[f"D{index}.TXT"]) if f"D{index}.TXT" in result.files \
            else None
    except ValueError as e:
        return [str(e)], seen
    if entries is None:
        return [result.Missing(f"D{index}.TXT")], seen
    errors = []
    if run.exit_code != case.exit_code:
        errors.append(f"exit code {run.exit_code}, expected {case.exit_code}")
    if run.stdout != case.stdout.encode("cp437"):
        errors.append(f"standard output {run.stdout!r}\n  expected {case.stdout.encode('cp437')!r}")
    errors += CheckCalls(case, entries[seen:])
    return errors, len(entries)


def RunSession(name, emulator, headswp, helpers):
    size, cases = SESSIONS[name]
    with tempfile.TemporaryDirectory(prefix="dosmaint-floppy-") as scratch:
        files = {"HEADSWP.COM": headswp, "KEYS.TXT": KEYS, "NORET.TXT": NO_RETURN,
                 **HelperFiles(helpers, "RUNPROG", "INT13REC", "ENDCLOSE")}
        session = Session(Machine(emulator, cpu=CPUS_ON.get(emulator, {}).get(name)), files,
                          floppy=MakeFloppy(f"{scratch}/floppy.img", size))
        session.Add("INT13REC I")
        for index, case in enumerate(cases):
            session.Add(*BatchLines(index, case))
        result = Run(session)
    results, seen = [], 0
    for index, case in enumerate(cases):
        errors, seen = CheckCase(index, case, result, seen)
        results.append((case.name, errors))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--headswp", required=True)
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--emulator", default="dosbox")
    parser.add_argument("--session", action="append", choices=sorted(SESSIONS))
    args = parser.parse_args()
    names = args.session or sorted(SESSIONS)
    return ReportCases(RunSessions(names, lambda n: RunSession(n, args.emulator, args.headswp, args.helpers)))


if __name__ == "__main__":
    sys.exit(main())
