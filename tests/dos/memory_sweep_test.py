"""A program in every size of memory block: RUNPROG /M gives it exactly so
many paragraphs and /G puts a guard block right behind them. From the
smallest block that holds its PSP and image up to the memory it needs, the
program must end at once with its one-line message; from there on it runs
normally; and it never writes past its block (not one byte, but for the six
at PSP:FFFAh that DOSBox writes itself) nor breaks DOS's memory chain.
Then its longest command line, 127 characters (RUNPROG /F) as EXEC can
hand them over, in the memory the link map says that line needs and in one
paragraph less. One session per program.

On a processor before the 80386 RUNPROG does not run, as the program does
not: there the program, started by the shell in the memory DOS gives it,
must refuse both lines, the longest as long as the shell passes one, before
it changes anything (support/old_cpus.py)."""

import argparse
import re
import sys
from dataclasses import dataclass

from dospc import EMULATORS, Machine, run, Session
from dospc.helpers import helper_files
from dospc.records import run_lines
from support.expected import transcript
from support.link_map import LONGEST_TAIL, memory_paragraphs, run_paragraphs
from support import old_cpus
from support.report import report_cases, run_sessions

PSP_PARAGRAPHS = 0x10
STEP = 0x10  # paragraphs between two grants of the sweep
# DOSBox starts a .COM only where some 270 bytes more than its PSP and image
# fit; below that DOS may refuse to start it (EXEC fails). FreeDOS starts it
# in the smallest block that holds them.
LOADER_SPARE = 0x20
LOADER_SPARE_ON = {"qemu": 0}
# The longest tail COMMAND.COM passes on every DOS here (FreeCOM's), with
# the blank before it.
LONGEST_SHELL_TAIL = 125
# Grants of 64 KiB and more: PSP:02h lies far beyond the segment.
LARGE_GRANTS = (0x1000, 0x1800, 0x7000)


@dataclass
class Line:
    """A command line and what the program writes to standard output with it
    (a pattern) and ends with: in less memory than the line needs, and from
    there on. `fill` lengthens the tail to LONGEST_TAIL characters."""
    tail: str
    no_room: bytes
    no_room_exit: int
    normal: bytes
    normal_exit: int
    fill: str = None


@dataclass
class Program:
    name: str
    sweep: Line    # the line the whole sweep runs: the least the program takes
    longest: Line  # its worst command line
    blocks: int    # heap blocks the longest line takes (run_paragraphs)


START_UP_203 = re.escape(b"Runtime error 203 at 0000:0000.\r\n")
NOT_ENOUGH_MEMORY = re.escape(b"Not enough memory\r\n")


def programs(emulator):
    """UARTSET: one argument item shows its usage; 127 slashes are 127
    items, the most a tail can make, and in one paragraph less the last of
    them finds no room (error 203 at its call, not the start-up's). HEADSWP:
    an empty line shows the banner and usage; it has no heap, so its longest
    line, a cleaning run padded with blanks, needs what it needs to start.
    The session's PC has no diskette: where the BIOS still reports a drive
    type (its record says), detection wins over /T40."""
    drive = EMULATORS[emulator].drive_type(Machine(emulator), None)
    tracks = (("headswp/tracks_40.txt",) if drive is None else
              ("headswp/detected.txt",
               "headswp/tracks_40.txt" if drive == 360 else "headswp/tracks_80.txt"))
    cleaning_run = transcript("headswp/banner.txt", *tracks, "headswp/full_run_tail.txt")
    return {
        "uartset": Program(
            "UARTSET", Line("COM3", START_UP_203, 203, b"", 0),
            Line("", rb"Runtime error 203 at 0000:(?!0000)[0-9A-F]{4}\.\r\n", 203, b"", 0,
                 fill="/"),
            LONGEST_TAIL),
        "headswp": Program(
            "HEADSWP",
            Line("", NOT_ENOUGH_MEMORY, 1,
                 transcript("headswp/banner.txt", "headswp/usage.txt"), 1),
            Line("A: /T40 /P1", NOT_ENOUGH_MEMORY, 1, cleaning_run, 0, fill=" "),
            0),
    }


RUNPROG_LINES = re.compile(rb"(.*?)GRANT (\S{4}) GUARD (OK|BAD \w{5}-\w{5}) CHAIN (\w+)\r\n"
                           rb"(?:EXIT ([0-9A-F]{2})|EXEC FAILED)\r\n", re.S)


def grants_to_try(image_size, needed, spare):
    """Every STEP from the least any DOS could start the program in, a few
    paragraph by paragraph at the edges, and some large blocks."""
    least = PSP_PARAGRAPHS + (image_size + 15) // 16
    grants = set(range(least, needed + 2 * STEP, STEP))
    grants |= {least + spare - 1, least + spare} - {least - 1}
    grants |= {needed - 2, needed - 1, needed, needed + 1}
    return sorted(grants | set(LARGE_GRANTS)), least


def check_run(line, grant, needed, least, spare, data, loaded_below):
    """What is wrong with one run of `line`; `loaded_below` says whether a
    smaller grant of the sweep already started the program."""
    m = RUNPROG_LINES.fullmatch(data)
    if not m:
        return [f"RUNPROG output: {data!r}"]
    stdout, seen, guard, chain, code = m.groups()
    errors = []
    if guard != b"OK":
        first, last = guard[4:].decode().split("-")
        errors.append("the program wrote into the block behind its own "
                      f"(PSP+{first}h to PSP+{last}h)")
    if chain != b"OK":
        errors.append("DOS's memory chain is broken")
    if code is None:
        if loaded_below or grant >= least + spare:
            errors.append(f"DOS did not start the program in {grant:04X}h paragraphs")
        return errors
    if seen != f"{grant:04X}".encode():
        errors.append(f"the program saw a grant of {seen.decode()}, not {grant:04X}")
    want_stdout, want_exit = ((re.escape(line.normal), line.normal_exit) if grant >= needed else
                              (line.no_room, line.no_room_exit))
    if not re.fullmatch(want_stdout, stdout, re.S) or int(code, 16) != want_exit:
        errors.append(f"standard output {stdout[:120]!r} and exit code {int(code, 16)}, "
                      f"expected {want_stdout[:120]!r} and {want_exit}")
    return errors


def run_line(program, line, grant, index):
    runner = f"/M {grant:X} /G" + (f" /F {LONGEST_TAIL:X} {ord(line.fill):X}" if line.fill else "")
    return run_lines(program.name, line.tail, f"O{index}.TXT", stdin="NUL", runner=runner)


def refusals(program):
    """The sweep's line and the longest the shell passes (blanks at its end
    it drops), for a processor that the program refuses."""
    longest = program.longest
    tail = longest.tail + longest.fill * (LONGEST_SHELL_TAIL - 1 - len(longest.tail))
    return [old_cpus.Refusal("SweepLineRefused", program.sweep.tail, stdin="NUL"),
            old_cpus.Refusal("LongestLineRefused", tail, stdin="NUL")]


def run_session(name, emulator, com, map_file, helpers, cpu=None):
    program = programs(emulator)[name]
    if old_cpus.refuses(cpu):
        return old_cpus.run_refusals(Machine(emulator, cpu=cpu), program.name, com, helpers,
                                     refusals(program))
    with open(com, "rb") as f:
        image_size = len(f.read())
    needed = memory_paragraphs(map_file)
    longest = run_paragraphs(map_file, program.blocks)
    spare = LOADER_SPARE_ON.get(emulator, LOADER_SPARE)
    grants, least = grants_to_try(image_size, needed, spare)
    # (case name, line, grant, what the line needs)
    runs = [(f"Grant{grant:04X}", program.sweep, grant, needed) for grant in grants]
    runs += [(f"LongestLineGrant{grant:04X}", program.longest, grant, longest)
             for grant in (longest - 1, longest)]
    files = {f"{program.name}.COM": com, **helper_files(helpers, "RUNPROG", "ENDCLOSE")}
    session = Session(Machine(emulator, cpu=cpu), files)
    for index, (_, line, grant, _) in enumerate(runs):
        session.add(*run_line(program, line, grant, index))
    result = run(session)
    cases, loaded = [], False
    for index, (case, line, grant, line_needs) in enumerate(runs):
        data = result.files.get(f"O{index}.TXT")
        if data is None:
            cases.append((case, [result.what_is_missing(f"O{index}.TXT")]))
            continue
        cases.append((case, check_run(line, grant, line_needs, least, spare, data, loaded)))
        loaded = loaded or b"EXEC FAILED" not in data
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, choices=("headswp", "uartset"))
    parser.add_argument("--com", required=True, help="the program's .COM file")
    parser.add_argument("--map", required=True, help="its link map")
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--emulator", default="dosbox")
    parser.add_argument("--cpu", help="the processor, in place of the emulator's own")
    args = parser.parse_args()
    return report_cases(run_sessions(
        [args.program],
        lambda n: run_session(n, args.emulator, args.com, args.map, args.helpers, args.cpu)))


if __name__ == "__main__":
    sys.exit(main())
