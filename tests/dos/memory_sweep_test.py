"""A program in every size of memory block: RUNPROG /M gives it exactly so
many paragraphs and /G puts a guard block right behind them. From the
smallest block that holds its PSP and image up to the memory it needs, the
program must end at once with its one-line message; from there on it runs
normally; and it never writes past its block (not one byte, but for the six
at PSP:FFFAh that DOSBox writes itself) nor breaks DOS's memory chain.
One session per program."""

import argparse
import re
import sys
from dataclasses import dataclass

from dospc import Machine, Run, Session
from dospc.expected import Transcript
from dospc.helpers import HelperFiles
from dospc.link_map import MemoryParagraphs
from dospc.records import RunLines
from dospc.report import ReportCases, RunSessions

PSP_PARAGRAPHS = 0x10
STEP = 0x10  # paragraphs between two grants of the sweep
# DOSBox starts a .COM only where some 270 bytes more than its PSP and image
# fit; below that DOS may refuse to start it (EXEC fails). FreeDOS starts it
# in the smallest block that holds them.
LOADER_SPARE = 0x20
LOADER_SPARE_ON = {"qemu": 0}
# Grants of 64 KiB and more: PSP:02h lies far beyond the segment.
LARGE_GRANTS = (0x1000, 0x1800, 0x7000)


@dataclass
class Program:
    name: str
    tail: str
    no_room: bytes       # standard output where the memory is too small
    no_room_exit: int
    normal: bytes        # standard output of a normal run with `tail`
    normal_exit: int


PROGRAMS = {
    # One argument item: the least heap UARTSET needs; it shows its usage.
    "uartset": Program("UARTSET", "COM3", b"Runtime error 203 at 0000:0000.\r\n", 203, b"", 0),
    # An empty command line: the banner and the usage text.
    "headswp": Program("HEADSWP", "", b"Not enough memory\r\n", 1,
                       Transcript("headswp/banner.txt", "headswp/usage.txt"), 1),
}

RUNPROG_LINES = re.compile(rb"(.*?)GRANT (\S{4}) GUARD (OK|BAD \w{5}-\w{5}) CHAIN (\w+)\r\n"
                           rb"(?:EXIT ([0-9A-F]{2})|EXEC FAILED)\r\n", re.S)


def Grants(image_size, needed, spare):
    """Every STEP from the least any DOS could start the program in, a few
    paragraph by paragraph at the edges, and some large blocks."""
    least = PSP_PARAGRAPHS + (image_size + 15) // 16
    grants = set(range(least, needed + 2 * STEP, STEP))
    grants |= {least + spare - 1, least + spare} - {least - 1}
    grants |= {needed - 2, needed - 1, needed, needed + 1}
    return sorted(grants | set(LARGE_GRANTS)), least


def CheckRun(program, grant, needed, least, spare, data, loaded_below):
    """What is wrong with one run; `loaded_below` says whether a smaller
    grant of the sweep already started the program."""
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
    want_stdout, want_exit = ((program.normal, program.normal_exit) if grant >= needed else
                              (program.no_room, program.no_room_exit))
    if stdout != want_stdout or int(code, 16) != want_exit:
        errors.append(f"standard output {stdout[:120]!r} and exit code {int(code, 16)}, "
                      f"expected {want_stdout[:120]!r} and {want_exit}")
    return errors


def RunSession(name, emulator, com, map_file, helpers):
    program = PROGRAMS[name]
    with open(com, "rb") as f:
        image_size = len(f.read())
    needed = MemoryParagraphs(map_file)
    spare = LOADER_SPARE_ON.get(emulator, LOADER_SPARE)
    grants, least = Grants(image_size, needed, spare)
    session = Session(Machine(emulator), {f"{program.name}.COM": com,
                                          **HelperFiles(helpers, "RUNPROG")})
    for index, grant in enumerate(grants):
        session.Add(*RunLines(program.name, program.tail, f"O{index}.TXT", stdin="NUL",
                              runner=f"/M {grant:X} /G"))
    result = Run(session)
    cases, loaded = [], False
    for index, grant in enumerate(grants):
        data = result.files.get(f"O{index}.TXT")
        if data is None:
            cases.append((f"Grant{grant:04X}", [result.Missing(f"O{index}.TXT")]))
            continue
        cases.append((f"Grant{grant:04X}", CheckRun(program, grant, needed, least, spare, data,
                                                    loaded)))
        loaded = loaded or b"EXEC FAILED" not in data
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, choices=sorted(PROGRAMS))
    parser.add_argument("--com", required=True, help="the program's .COM file")
    parser.add_argument("--map", required=True, help="its link map")
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--emulator", default="dosbox")
    args = parser.parse_args()
    return ReportCases(RunSessions(
        [args.program],
        lambda n: RunSession(n, args.emulator, args.com, args.map, args.helpers)))


if __name__ == "__main__":
    sys.exit(main())
