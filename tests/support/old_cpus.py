"""A program on a processor before the 80386 (DOSBox-X's 8086 and 286): it
says "Needs an 80386 or later." through DOS and ends with exit code 1
before it changes anything. MEMSAVE, in 8086 code, saves the BIOS data
area, the Ctrl-Break and Ctrl-C vectors and the text screen before and
after each run; the program is started from the batch itself, as none of
the C++ helpers (RUNPROG, BDADUMP) runs on such a processor either."""

from dataclasses import dataclass

from dospc import run, Session
from dospc.helpers import helper_files
from dospc.records import parse_run, run_lines

OLD_CPUS = ("8086", "286")
MESSAGE = b"Needs an 80386 or later.\r\n"
REFUSAL_EXIT_CODE = 1
# The helpers these runs take: MEMSAVE looks, SETMODE clears the screen and
# puts the cursor where the run could move it.
HELPERS = ("MEMSAVE", "SETMODE", "ENDCLOSE")

# What a run must leave alone, as (what, MEMSAVE ranges). The data area
# but for the cells that change by themselves as time passes: the diskette
# motor's time-out (40:40h) and the timer count and its overflow flag
# (40:6Ch-70h).
BIOS_DATA_AREA = ("the BIOS data area", "40:0:40 40:41:2B 40:71:8F")
VECTORS = ("vectors 1Bh and 23h", "0:6C:4 0:8C:4")


# The video modes that are text: the screen a run must leave alone is there.
TEXT_MODES = (0, 1, 2, 3, 7)


@dataclass
class Refusal:
    """One run that must be refused: the case it stands for, the command
    line, standard input, and the video mode and cursor it starts with (a
    graphics mode is taken as mode 3)."""
    name: str
    tail: str
    video: tuple = (3, 5, 0)
    stdin: str = None


def refuses(cpu):
    """Whether a program of the build refuses to run on `cpu`."""
    return cpu in OLD_CPUS


def watched(video_mode):
    """The ranges saved around each run: with the text screen of
    `video_mode` (monochrome at B000h)."""
    segment = "B000" if video_mode == 7 else "B800"
    return [BIOS_DATA_AREA, VECTORS, ("the text screen", f"{segment}:0:FA0")]


def _ranges(watched_state):
    return " ".join(r for _, r in watched_state)


def batch_lines(key, program, tail, watched_state, *, stdin=None, video=(3, 5, 0)):
    """Lines that set a text mode with the cursor at (row, column), then run
    `program` with `tail` between two MEMSAVEs; the files are named by `key`."""
    mode, row, column = video
    ranges = _ranges(watched_state)
    return ([f"SETMODE {mode:X} {row:X} {column:X}", "ECHO Text before the run",
             f"MEMSAVE B{key}.BIN {ranges}"]
            + run_lines(program, tail, f"O{key}.TXT", stdin=stdin, direct=True,
                        exit_to=f"E{key}.TXT")
            + [f"MEMSAVE A{key}.BIN {ranges}"])


def _split(data, watched_state):
    parts, at = [], 0
    for _, ranges in watched_state:
        size = sum(int(r.split(":")[2], 16) for r in ranges.split())
        parts.append(data[at:at + size])
        at += size
    return parts


def check(key, result, watched_state):
    """What is wrong with the run that batch_lines(key, ...) made."""
    try:
        missing = result.what_is_missing(f"B{key}.BIN", f"A{key}.BIN")
        if missing:
            raise ValueError(missing)
        run = parse_run(result.files, f"O{key}.TXT", f"E{key}.TXT")
    except ValueError as e:
        return [str(e)]
    errors = []
    if run.stdout != MESSAGE:
        errors.append(f"standard output {run.stdout!r}, expected {MESSAGE!r}")
    if run.exit_code != REFUSAL_EXIT_CODE:
        errors.append(f"exit code {run.exit_code}, expected {REFUSAL_EXIT_CODE}")
    before = _split(result.files[f"B{key}.BIN"], watched_state)
    after = _split(result.files[f"A{key}.BIN"], watched_state)
    for (what, _), b, a in zip(watched_state, before, after):
        if len(a) != len(b) or len(b) == 0:
            errors.append(f"MEMSAVE saved {len(b)} and {len(a)} bytes of {what}")
        elif a != b:
            changed = [i for i in range(len(b)) if a[i] != b[i]]
            errors.append(f"{what} changed at byte {changed[0]:X}h ({len(changed)} bytes)")
    return errors


def run_refusals(machine, program, com, helpers, refusals, files=None, **session_options):
    """One session on `machine` (a processor before the 80386) that runs
    PROGRAM.COM (`com`) once for each Refusal; returns (case name, errors)
    for each. `files` are more of the session's files (standard input),
    `session_options` more of Session's (a floppy)."""
    session = Session(machine, {f"{program}.COM": com, **helper_files(helpers, *HELPERS),
                                **(files or {})}, **session_options)
    states = []
    for index, refusal in enumerate(refusals):
        mode, row, column = refusal.video
        video = (mode, row, column) if mode in TEXT_MODES else (3, row, column)
        states.append(watched(video[0]))
        session.add(*batch_lines(index, program, refusal.tail, states[-1], stdin=refusal.stdin,
                                 video=video))
    result = run(session)
    return [(refusal.name, check(index, result, state))
            for index, (refusal, state) in enumerate(zip(refusals, states))]
