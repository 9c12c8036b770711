"""HEADSWP.COM on an emulated PC with floppy images: standard output byte for
byte, exit codes, and every INT 13h call as INT13REC logged it, one session
per floppy drive; what the BIOS itself answers (BIOSDISK); and HEADSWP at a
sweep of load addresses (SHIFTRUN). DOSBox mounts a diskette image; QEMU
has real drive types, whose type its BIOS reports from CMOS."""

import argparse
import re
import sys
import tempfile
from dataclasses import dataclass

from dospc import EMULATORS, Machine, run, Session
from dospc.disks import make_floppy
from support.expected import transcript
from dospc.helpers import helper_files
from dospc.records import parse_run, run_lines
from support import old_cpus
from support.report import report_cases, run_sessions


def text(name):
    return transcript(f"headswp/{name}.txt").decode("cp437")


BANNER, USAGE, INVALID = text("banner"), text("usage"), text("invalid")
DETECTED, NO_TRACK_COUNT = text("detected"), text("no_track_count")
TRACKS_40, TRACKS_80, FULL_RUN_TAIL = text("tracks_40"), text("tracks_80"), text("full_run_tail")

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


@dataclass
class BiosCase:
    """What the BIOS answers to BIOSDISK's call (P: get drive parameters, X:
    a read into a buffer across 64 KiB) for drive 0."""
    name: str
    command: str
    printed: str


@dataclass
class SweepCase:
    """HEADSWP A: /P1 run `count` times by SHIFTRUN, `step` paragraphs
    higher each time: every read lands in one buffer that does not cross
    64 KiB, the BIOS takes it, and both halves of the reserve get used."""
    name: str
    count: int
    step: int


def full_run_text(announce):
    return announce + FULL_RUN_TAIL


# BIOSDISK P's line for a drive of each type (KB).
DRIVE_PARAMETERS = {
    360: "CF 0 AH 00 BL 01 CX 2709 DX 0101",
    1200: "CF 0 AH 00 BL 02 CX 4F0F DX 0101",
    1440: "CF 0 AH 00 BL 04 CX 4F12 DX 0101",
    2880: "CF 0 AH 00 BL 05 CX 4F24 DX 0101",
}


def floppy360k(emulator):
    """The cases with a 360 KB diskette, in the drive the emulator's record
    puts it in: INT 13h fn 08h reports the drive, so in a 1.2 MB drive (QEMU
    has no 360 KB one) HEADSWP cleans 80 tracks; and what the BIOS does
    with a read across 64 KiB, which floppy DMA cannot do."""
    pc = EMULATORS[emulator]
    drive = pc.drive_for[360]
    tracks, last = (TRACKS_40, 39) if drive == 360 else (TRACKS_80, 79)
    full_run = full_run_text(BANNER + DETECTED + tracks)
    return [
        Case("FullRunDirect", "A:", full_run, 0, passes=10, last_track=last, direct=True),
        Case("full_run_text", "A:", full_run, 0, passes=10, last_track=last),
        Case("OnePassNoHeader", "a: /P1 /NOH", full_run_text(DETECTED + tracks), 0, passes=1,
             last_track=last),
        Case("ZeroPassesMean256", "A: /P0", full_run, 0, passes=256, last_track=last),
        Case("DetectionOverridesTracks", "A: /T80 /P2", full_run, 0, passes=2, last_track=last),
        Case("InputFromNul", "A: /P1", full_run, 0, passes=1, last_track=last, stdin="NUL"),
        Case("InputEndsWithoutReturn", "A: /P1", full_run, 0, passes=1, last_track=last,
             stdin="NORET.TXT"),
        Case("EmptyTail", "", BANNER + USAGE, 1, detects=False),
        Case("NoHeaderAlone", "/NOH", USAGE, 1, detects=False),
        Case("InvalidOption", "A: /X", INVALID, 1, detects=False),
        Case("EmptyDriveWithoutTracks", "B:", BANNER + NO_TRACK_COUNT, 1, drive=1),
        Case("EmptyDriveWith40Tracks", "B: /T40 /P2", full_run_text(BANNER + TRACKS_40), 0, drive=1,
             passes=2, last_track=39),
        Case("EmptyDriveWith35Tracks", "B: /T35 /P1", full_run_text(BANNER + TRACKS_80), 0, drive=1,
             passes=1, last_track=34),
        Case("EmptyDriveWithTrackWithoutDigits", "B: /T /P1", full_run_text(BANNER + TRACKS_80), 0,
             drive=1, passes=1, last_track=255),
        # C: is DOS's drive of the session's files (a hard disk on QEMU), but
        # to HEADSWP the third diskette unit, which none of these PCs has.
        Case("HardDiskLetterWithoutTracks", "C:", BANNER + NO_TRACK_COUNT, 1, drive=2),
        Case("HardDiskLetterWith80Tracks", "C: /T80 /P1", full_run_text(BANNER + TRACKS_80), 0,
             drive=2, passes=1, last_track=79),
        BiosCase("DriveParameters", "P", DRIVE_PARAMETERS[drive]),
        BiosCase("ReadAcross64KiB", "X", "CF 0 AH 00" if pc.reads_across_64k else "CF 1 AH 09"),
    ]


def eighty_tracks():
    return [Case("full_run_text", "A:", full_run_text(BANNER + DETECTED + TRACKS_80), 0, passes=10,
                 last_track=79)]


def drive_type(printed):
    return [*eighty_tracks(), BiosCase("DriveParameters", "P", printed)]


@dataclass
class Floppy:
    """A session: the diskette in A: (KB, None for none), the drive's type
    where the emulator has types (None: fitted to the diskette, 0: no
    drive), the cases (or a function of the emulator that gives them), and
    whether INT13REC logs them."""
    size: int
    cases: object
    drive: int = None
    recorder: bool = True


SESSIONS = {
    "dosbox": {
        "floppy360k": Floppy(360, floppy360k),
        "floppy720k": Floppy(720, eighty_tracks()),
        "floppy1200k": Floppy(1200, eighty_tracks()),
        "floppy1440k": Floppy(1440, eighty_tracks()),
    },
    "qemu": {
        "floppy360k": Floppy(360, floppy360k),
        # An empty drive: its type is in CMOS, so detection works, and the
        # reads fail (they are not looked at).
        "drive1200k": Floppy(None, drive_type(DRIVE_PARAMETERS[1200]), drive=1200),
        "drive1440k": Floppy(720, drive_type(DRIVE_PARAMETERS[1440]), drive=1440),
        "drive2880k": Floppy(1440, drive_type(DRIVE_PARAMETERS[2880]), drive=2880),
        "nodrive": Floppy(None, [
            Case("NoDriveWithoutTracks", "A:", BANNER + NO_TRACK_COUNT, 1),
            Case("NoDriveWith80Tracks", "A: /T80 /P1", full_run_text(BANNER + TRACKS_80), 0,
                 passes=1, last_track=79),
            BiosCase("DriveParameters", "P", "CF 1 AH 01 BL 00 CX 0000 DX 0000"),
        ], drive=0),
        # Reduced: 66 loads 1008 bytes apart walk the sector reserve across
        # one 64 KiB range (every paragraph would be 4096 runs, about 2 min);
        # every 1008 bytes of it, the straddling half's window included,
        # holds a run. The host tests sweep every segment.
        "sweep": Floppy(1440, [SweepCase("BufferNeverCrosses64KiB", 0x42, 0x3F)],
                        recorder=False),
    },
}

# DOSBox-X: the same sessions as DOSBox, spread over its 32-bit processors.
SESSIONS["dosbox-x"] = SESSIONS["dosbox"]
CPUS_ON = {"dosbox-x": {"floppy360k": "386", "floppy720k": "486", "floppy1200k": "pentium",
                        "floppy1440k": "486"}}


def batch_lines(index, case, recorder):
    if isinstance(case, SweepCase):
        lines = [f"SHIFTRUN {case.count:X} {case.step:X} HEADSWP.COM A: /P1 /NOH < NUL "
                 f"> W{index}.TXT"]
    elif isinstance(case, BiosCase):
        lines = [f"BIOSDISK {case.command} 00 > B{index}.TXT"]
    else:
        lines = run_lines("HEADSWP", case.args, f"O{index}.TXT", stdin=case.stdin,
                          direct=case.direct, exit_to=f"E{index}.TXT")
    return lines + ([f"INT13REC D > D{index}.TXT"] if recorder else [])


def parse_log(data):
    """INT13REC D lines: [(ax, cx, dx, es, bx)]."""
    m = re.fullmatch(rb"((?:[0-9A-F]{4}(?: [0-9A-F]{4}){4}\r\n)*)END ([0-9A-F]{4})\r\n", data)
    if not m:
        raise ValueError(f"not an INT13REC log: {data[:80]!r}")
    entries = [tuple(int(w, 16) for w in line.split()) for line in m.group(1).split(b"\r\n")
               if line]
    if len(entries) != int(m.group(2), 16):
        raise ValueError("INT13REC count and lines disagree")
    return entries


def check_calls(case, calls):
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


def check_bios(case, printed, calls):
    errors = []
    if printed != (case.printed + "\r\n").encode():
        errors.append(f"BIOSDISK {case.command} printed {printed!r}, expected {case.printed!r}")
    if len(calls) != 1 or calls[0][0] >> 8 != {"P": 0x08, "X": 0x02}[case.command]:
        errors.append(f"INT 13h calls {calls}, expected BIOSDISK's one")
    return errors


SWEEP_LINE = re.compile(rb"SHIFT ([0-9A-F]{4}) BUFFER ([0-9A-F]{4}):([0-9A-F]{4}) "
                        rb"READS ([0-9A-F]{4}) OTHER ([0-9A-F]{4}) FAILED ([0-9A-F]{4}) "
                        rb"AH ([0-9A-F]{2})")


def check_sweep(case, printed):
    lines = printed.split(b"\r\n")
    if len(lines) != case.count + 1 or lines[-1]:
        return [f"SHIFTRUN printed {len(lines) - 1} lines for {case.count} runs: "
                f"{printed[-200:]!r}"]
    errors, offsets = [], set()
    for index, line in enumerate(lines[:-1]):
        m = SWEEP_LINE.fullmatch(line)
        if not m:
            errors.append(f"run {index}: {line!r}")
            continue
        shift, es, bx, reads, other, failed, status = (int(g, 16) for g in m.groups())
        linear = es * 16 + bx
        offsets.add(bx)
        if shift != index * case.step or (reads, other) != (2, 0):
            errors.append(f"run {index}: {line.decode()}, expected shift {index * case.step:04X}, "
                          "2 reads into one buffer")
        elif (linear & 0xFFFF) + 1024 > 0x10000:
            errors.append(f"run {index}: buffer {es:04X}:{bx:04X} crosses 64 KiB (the BIOS "
                          f"refused {failed} of its reads)")
        elif failed:
            errors.append(f"run {index}: the BIOS refused {failed} reads (AH={status:02X}h)")
    if not errors and len(offsets) != 2:
        errors.append(f"the sweep used buffer offsets {sorted(offsets)}, expected both halves")
    return errors


def check_case(index, case, result, seen):
    if isinstance(case, SweepCase):
        if f"W{index}.TXT" not in result.files:
            return [result.what_is_missing(f"W{index}.TXT")], seen
        return check_sweep(case, result.files[f"W{index}.TXT"]), seen
    try:
        run = None if isinstance(case, BiosCase) else parse_run(
            result.files, f"O{index}.TXT", f"E{index}.TXT" if case.direct else None)
        entries = parse_log(result.files[f"D{index}.TXT"]) if f"D{index}.TXT" in result.files \
            else None
    except ValueError as e:
        return [str(e)], seen
    if entries is None:
        return [result.what_is_missing(f"D{index}.TXT")], seen
    if isinstance(case, BiosCase):
        if f"B{index}.TXT" not in result.files:
            return [result.what_is_missing(f"B{index}.TXT")], len(entries)
        return check_bios(case, result.files[f"B{index}.TXT"], entries[seen:]), len(entries)
    errors = []
    if run.exit_code != case.exit_code:
        errors.append(f"exit code {run.exit_code}, expected {case.exit_code}")
    if run.stdout != case.stdout.encode("cp437"):
        errors.append(f"standard output {run.stdout!r}\n  expected {case.stdout.encode('cp437')!r}")
    errors += check_calls(case, entries[seen:])
    return errors, len(entries)


def run_session(name, emulator, headswp, helpers, cpu=None):
    floppy = SESSIONS[emulator][name]
    cases = floppy.cases(emulator) if callable(floppy.cases) else floppy.cases
    with tempfile.TemporaryDirectory(prefix="dosmaint-floppy-") as scratch:
        files = {"HEADSWP.COM": headswp, "KEYS.TXT": KEYS, "NORET.TXT": NO_RETURN,
                 **helper_files(helpers, "RUNPROG", "INT13REC", "BIOSDISK", "SHIFTRUN",
                                "ENDCLOSE")}
        machine = Machine(emulator, cpu=cpu or CPUS_ON.get(emulator, {}).get(name),
                          floppy_drive=floppy.drive)
        image = floppy.size and make_floppy(f"{scratch}/floppy.img", floppy.size)
        if old_cpus.refuses(machine.cpu):
            # Each command line, refused before HEADSWP calls the BIOS or
            # touches the diskette's data area.
            return old_cpus.run_refusals(
                machine, "HEADSWP", headswp, helpers,
                [old_cpus.Refusal(case.name, case.args, stdin=case.stdin) for case in cases
                 if isinstance(case, Case)],
                files={"KEYS.TXT": KEYS, "NORET.TXT": NO_RETURN}, floppy=image)
        session = Session(machine, files, floppy=image)
        if floppy.recorder:
            session.add("INT13REC I")
        for index, case in enumerate(cases):
            session.add(*batch_lines(index, case, floppy.recorder))
        result = run(session)
    results, seen = [], 0
    for index, case in enumerate(cases):
        errors, seen = check_case(index, case, result, seen)
        results.append((case.name, errors))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--headswp", required=True)
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--emulator", default="dosbox", choices=sorted(SESSIONS))
    parser.add_argument("--session", action="append",
                        choices=sorted({n for sessions in SESSIONS.values() for n in sessions}))
    parser.add_argument("--cpu", help="every session's processor, in place of its own")
    args = parser.parse_args()
    sessions = SESSIONS[args.emulator]
    names = args.session or sorted(sessions)
    for name in names:
        if name not in sessions:
            parser.error(f"no session {name} on {args.emulator}: there are {', '.join(sessions)}")
    return report_cases(run_sessions(
        names, lambda n: run_session(n, args.emulator, args.headswp, args.helpers, args.cpu)))


if __name__ == "__main__":
    sys.exit(main())
