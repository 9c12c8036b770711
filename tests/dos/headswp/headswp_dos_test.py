"""HEADSWP.COM on an emulated PC with floppy images: standard output byte for
byte, exit codes, and every INT 13h call as INT13REC logged it, one DOSBox
session per mounted floppy."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from dosbox_session import Machine, ReportCases, RunSessions, Session  # noqa: E402

BANNER = ("\r\nHEADSWP - Floppy Drive Head Cleaner  Version 1.40, 05/16/91\r\n"
          "Copyright (C) 1991 dosmaint\r\n"
          "Bug reports and comments: the dosmaint project\r\n\r\n")
USAGE = ("USAGE: drive: [/Tnn] [/Pnn]\r\n\n"
         "  Where drive: refers to valid floppy drive (A:, B:, etc).\r\n"
         "        /Tnn specifies the number of tracks, e.g. /T40\r\n"
         "        /Pnn specifies the number of passes, e.g. /P10\r\n\n"
         "  Example: CLEAN A: /T40 /P10\r\n\a")
INVALID = "\r\nInvalid command line option\r\n\a"
DETECTED = "Drive type automatically detected\r\n"
NO_TRACK_COUNT = "Unable to detect drive type, you must specifify the number of tracks\r\n\a"
TRACKS_40 = "\r\nCleaning 40 track drive. . .\r\n"
TRACKS_80 = "\r\nCleaning 80 track drive. . .\r\n"
INSERT = "\r\nPut cleaning solution on cleaning diskette and put it in disk drive\r\n"
PROMPT = "\r\n\nPress <RETURN> to continue \a"
REMOVE = "\r\n\nRemove cleaning diskette from the drive \r\n"
DONE = "\r\n\nDone\r\n\n"
FULL_RUN_TAIL = INSERT + PROMPT + REMOVE + PROMPT + DONE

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


def BatchLines(index, case):
    stdin = case.stdin
    if case.direct:
        return [f"HEADSWP {case.args} < {stdin} > O{index}.TXT",
                f"IF ERRORLEVEL 1 ECHO EXIT NOT 00> E{index}.TXT",
                f"IF NOT ERRORLEVEL 1 ECHO EXIT 00> E{index}.TXT",
                f"INT13REC D > D{index}.TXT"]
    return [f"RUNPROG HEADSWP.COM {case.args} < {stdin} > O{index}.TXT",
            f"INT13REC D > D{index}.TXT"]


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


def CheckCase(index, case, files, seen):
    errors = []
    out = files.get(f"O{index}.TXT")
    log = files.get(f"D{index}.TXT")
    if out is None or log is None:
        return [f"O{index}.TXT or D{index}.TXT was not written"], seen
    if case.direct:
        stdout, exit_text = out, files.get(f"E{index}.TXT", b"")
        if exit_text.replace(b" ", b"") != (b"EXIT00\r\n" if case.exit_code == 0 else
                                            b"EXITNOT00\r\n"):
            errors.append(f"ERRORLEVEL: {exit_text!r}")
    else:
        m = re.fullmatch(rb"(.*)EXIT ([0-9A-F]{2})\r\n", out, re.S)
        if not m:
            return [f"RUNPROG output: {out!r}"], seen
        stdout = m.group(1)
        if int(m.group(2), 16) != case.exit_code:
            errors.append(f"exit code {int(m.group(2), 16)}, expected {case.exit_code}")
    if stdout != case.stdout.encode("cp437"):
        errors.append(f"standard output {stdout!r}\n  expected {case.stdout.encode('cp437')!r}")
    try:
        entries = ParseLog(log)
    except ValueError as e:
        return errors + [str(e)], seen
    errors += CheckCalls(case, entries[seen:])
    return errors, len(entries)


def RunSession(name, headswp, helpers):
    size, cases = SESSIONS[name]
    with tempfile.TemporaryDirectory(prefix="dosmaint-floppy-") as scratch:
        image = os.path.join(scratch, "FLOPPY.IMG")
        subprocess.run(["mformat", "-C", "-f", str(size), "-i", image, "::"], check=True)
        keys = os.path.join(scratch, "KEYS.TXT")
        with open(keys, "wb") as f:
            f.write(KEYS)
        no_return = os.path.join(scratch, "NORET.TXT")
        with open(no_return, "wb") as f:
            f.write(NO_RETURN)
        programs = {"HEADSWP.COM": headswp, "FLOPPY.IMG": image, "KEYS.TXT": keys,
                    "NORET.TXT": no_return}
        for helper in ("RUNPROG", "INT13REC"):
            programs[f"{helper}.COM"] = os.path.join(helpers, f"{helper}.COM")
        session = Session(Machine(), programs)
        session.Add("IMGMOUNT A C:\\FLOPPY.IMG -t floppy > NUL", "INT13REC I")
        for index, case in enumerate(cases):
            session.Add(*BatchLines(index, case))
        files = session.Run()
    results, seen = [], 0
    for index, case in enumerate(cases):
        errors, seen = CheckCase(index, case, files, seen)
        results.append((case.name, errors))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--headswp", required=True)
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--session", action="append", choices=sorted(SESSIONS))
    args = parser.parse_args()
    names = args.session or sorted(SESSIONS)
    return ReportCases(RunSessions(names, lambda n: RunSession(n, args.headswp, args.helpers)))


if __name__ == "__main__":
    sys.exit(main())
