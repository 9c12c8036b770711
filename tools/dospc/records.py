"""What the batch records of a run, and what the helpers print: the one
place that writes the batch lines reading an exit code, and the parsers of
their records."""

import re
from dataclasses import dataclass

# ERRORLEVEL steps of a run started straight from the batch: the programs'
# own exit codes, and the ones just past them so that another code shows as
# a range instead of passing for its neighbour. Each step appends a line, the
# last one is the level: a shell may open the redirection of an IF line whose
# condition is false, and ">" would then empty the file.
_LEVELS = (1, 2, 3, 4, 203, 204, 255)


def run_lines(program, tail, out, *, stdin=None, direct=False, exit_to=None, runner="",
              runner_folder=""):
    """Batch lines that run PROGRAM.COM with `tail`, its standard output in
    `out`. Through RUNPROG (with `runner`'s options; from `runner_folder`
    where given) the exit code follows the output as "EXIT nn"; `direct`
    starts it from the batch itself and reads the exit code with IF
    ERRORLEVEL into `exit_to`, and there `out` None leaves standard output on
    the screen."""
    if not direct:
        redirect = (f" < {stdin}" if stdin else "") + (f" > {out}" if out else "")
        options = f"{runner} " if runner else ""
        folder = f"{runner_folder}\\" if runner_folder else ""
        return [f"{folder}RUNPROG {options}{program}.COM {tail}".rstrip() + redirect]
    # No blank before a redirection: FreeCOM would leave it in the program's
    # tail, which then is not the one the prompt gives.
    redirect = (f"<{stdin}" if stdin else "") + (f">{out}" if out else "")
    lines = [f"{program} {tail}".rstrip() + redirect, f"ECHO EXIT 00 > {exit_to}"]
    for level in _LEVELS:
        shown = f"{level:02X}" if level not in (4, 204) else f"{level:02X}+"
        lines.append(f"IF ERRORLEVEL {level} ECHO EXIT {shown} >> {exit_to}")
    return lines


@dataclass
class RunRecord:
    stdout: bytes
    exit_code: int  # None: not one the ladder tells exactly
    runner_lines: bytes = b""  # RUNPROG's own lines before EXIT, if any


# RUNPROG's output: the program's, then RUNPROG's own lines (/G's memory
# grant, guard and chain, /V's break vectors at the program's end), then
# its EXIT line.
RUNNER_RECORD = rb"(.*?)((?:(?:GRANT|GUARD|CHAIN|AT EXIT) [^\r\n]*\r\n)*)EXIT ([0-9A-F]{2})\r\n"


def parse_run(files, out, exit_to=None):
    """The record of one run (see run_lines); raises ValueError with what is
    wrong when the batch did not leave it."""
    if out is not None and out not in files:
        raise ValueError(f"{out} was not written")
    data = files[out] if out is not None else b""
    if exit_to is None:
        m = re.fullmatch(RUNNER_RECORD, data, re.S)
        if not m:
            raise ValueError(f"RUNPROG gave no exit code: {data[-80:]!r}")
        return RunRecord(m.group(1), int(m.group(3), 16), m.group(2))
    if exit_to not in files:
        raise ValueError(f"{exit_to} was not written")
    m = re.fullmatch(rb"(?:EXIT [0-9A-F]{2}\+? *\r\n)*EXIT ([0-9A-F]{2})(\+?) *\r\n",
                     files[exit_to])
    if not m:
        raise ValueError(f"not an exit record: {files[exit_to]!r}")
    return RunRecord(data, None if m.group(2) else int(m.group(1), 16))


# The MEMSAVE range of the COM table and the equipment byte, for machines
# that BDADUMP cannot run on.
BDA_MEMORY = "40:0:12"


@dataclass
class BdaDump:
    """What BDADUMP prints: the COM table, the equipment byte, vectors
    1Bh/23h, and whether keys wait in the BIOS keyboard buffer."""
    table: tuple
    equipment: int
    vectors: tuple
    keys_waiting: bool

    @staticmethod
    def parse(data):
        m = re.fullmatch(rb"COM ((?:[0-9A-F]{4} ){4})EQ ([0-9A-F]{2}) 1B (\S+) 23 (\S+)"
                         rb" KB ([0-9A-F]{4}) ([0-9A-F]{4})\r\n", data)
        if not m:
            raise ValueError(f"not a BDADUMP line: {data!r}")
        table = tuple(int(w, 16) for w in m.group(1).split())
        return BdaDump(table, int(m.group(2), 16), (m.group(3).decode(), m.group(4).decode()),
                       m.group(5) != m.group(6))

    @staticmethod
    def from_memory(data):
        """The COM table and equipment byte from MEMSAVE's bytes of BDA_MEMORY
        (no vectors or keyboard buffer)."""
        table = tuple(int.from_bytes(data[i:i + 2], "little") for i in range(0, 8, 2))
        return BdaDump(table, data[0x11], None, False)

    def line(self):
        table = " ".join(f"{w:04X}" for w in self.table)
        return (f"COM table {table}, serial-port count {self.equipment >> 1 & 7} "
                f"(equipment byte {self.equipment:02X}h)")
