"""Runs batch commands on an emulated PC (DOSBox, headless) and reads back
what the DOS test helpers wrote: BIOS data area cells, vectors, screens."""

import os
import re
import shutil
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

DOSBOX_TIME_LIMIT = 30  # seconds per session (about 1 s normally)
TIMED_OUT = "<timed out>"  # in Run()'s result when the session hung


@dataclass
class Machine:
    """The emulated PC: DOSBox machine type and its four serial ports."""
    kind: str = "svga_s3"
    serial: tuple = ("dummy", "dummy", "disabled", "disabled")


def _config(machine, drive_c):
    serial = "\n".join(f"serial{i + 1}={s}" for i, s in enumerate(machine.serial))
    return f"""[sdl]
output=surface
[dosbox]
machine={machine.kind}
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[serial]
{serial}
[dos]
umb=false
[autoexec]
mount c "{drive_c}"
c:
CALL RUN.BAT
exit
"""


@dataclass
class Session:
    """One DOSBox run of a batch file; `programs` maps DOS file names to the
    files copied under them to drive C."""
    machine: Machine
    programs: dict
    lines: list = field(default_factory=list)
    window: bool = False  # a visible DOSBox window, with no time limit

    def Add(self, *lines):
        self.lines.extend(lines)

    def Run(self):
        """Runs the batch and returns {FILE NAME: bytes} of drive C, with
        TIMED_OUT among them when DOSBox had to be stopped."""
        scratch = tempfile.mkdtemp(prefix="dosmaint-dosbox-")
        try:
            drive_c = os.path.join(scratch, "c")
            home = os.path.join(scratch, "home")
            os.makedirs(drive_c)
            os.makedirs(home)
            for dos_name, program in self.programs.items():
                shutil.copy(program, os.path.join(drive_c, dos_name))
            batch = "@ECHO OFF\r\n" + "".join(line + "\r\n" for line in self.lines)
            with open(os.path.join(drive_c, "RUN.BAT"), "w", newline="") as f:
                f.write(batch)
            conf = os.path.join(scratch, "dosbox.conf")
            with open(conf, "w") as f:
                f.write(_config(self.machine, drive_c))
            env = dict(os.environ, HOME=home)
            if not self.window:
                env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
            files = {}
            try:
                subprocess.run(["dosbox", "-conf", conf, "-noconsole"], env=env, cwd=scratch,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=None if self.window else DOSBOX_TIME_LIMIT, check=False)
            except subprocess.TimeoutExpired:  # run() has killed DOSBox
                files[TIMED_OUT] = b""
            for name in os.listdir(drive_c):
                with open(os.path.join(drive_c, name), "rb") as f:
                    files[name.upper()] = f.read()
            return files
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


@dataclass
class BdaDump:
    """What BDADUMP prints: the COM table, the equipment byte, vectors
    1Bh/23h, and whether keys wait in the BIOS keyboard buffer."""
    table: tuple
    equipment: int
    vectors: tuple
    keys_waiting: bool

    @staticmethod
    def Parse(data):
        m = re.fullmatch(rb"COM ((?:[0-9A-F]{4} ){4})EQ ([0-9A-F]{2}) 1B (\S+) 23 (\S+)"
                         rb" KB ([0-9A-F]{4}) ([0-9A-F]{4})\r\n", data)
        if not m:
            raise ValueError(f"not a BDADUMP line: {data!r}")
        table = tuple(int(w, 16) for w in m.group(1).split())
        return BdaDump(table, int(m.group(2), 16), (m.group(3).decode(), m.group(4).decode()),
                       m.group(5) != m.group(6))


@dataclass
class Screen:
    """A text screen: mode, size, cursor and cells (character, attribute)."""
    mode: int
    columns: int
    rows: int
    cursor: tuple  # (row, column)
    cells: list    # rows of [(character, attribute)]

    @staticmethod
    def Parse(data):
        lines = data.decode("ascii").split("\r\n")
        m = re.fullmatch(r"MODE (\w\w) COLUMNS (\w\w) ROWS (\w\w) CURSOR (\w\w) (\w\w)", lines[0])
        if not m:
            raise ValueError(f"not a SCRDUMP header: {lines[0]!r}")
        mode, columns, rows, row, column = (int(g, 16) for g in m.groups())
        cells = []
        for line in lines[1:rows + 1]:
            words = [int(line[i:i + 4], 16) for i in range(0, len(line), 4)]
            cells.append([(w & 0xFF, w >> 8) for w in words])
        return Screen(mode, columns, rows, (row, column), cells)

    @staticmethod
    def Blank(mode, columns, rows, attribute=0x07):
        return Screen(mode, columns, rows, (0, 0),
                      [[(0x20, attribute)] * columns for _ in range(rows)])

    def Text(self):
        """One line per row, trailing blanks cut, trailing empty rows dropped
        (as the host tests' FakeMachine::ScreenText)."""
        lines = [bytes(c for c, _ in row).decode("cp437").rstrip(" ") for row in self.cells]
        while lines and not lines[-1]:
            lines.pop()
        return "".join(line + "\n" for line in lines)

    def Put(self, text, attribute):
        """Writes `text` from the cursor as the program's screen writer does:
        CR to the first column, LF down a row, wrap at the last column,
        scroll at the bottom (the new row blank in `attribute`)."""
        row, column = self.cursor
        for ch in text.encode("cp437"):
            if ch == 0x0D:
                column = 0
                continue
            if ch != 0x0A:
                self.cells[row][column] = (ch, attribute)
                column += 1
                if column < self.columns:
                    continue
                column = 0
            if row + 1 < self.rows:
                row += 1
            else:
                self.cells = self.cells[1:] + [[(0x20, attribute)] * self.columns]
        self.cursor = (row, column)


def RunSessions(names, run):
    """Runs run(name) for every session name at once; returns their cases as
    ("session.case", errors) pairs, in the order of the names."""
    with ThreadPoolExecutor(len(names)) as pool:
        sessions = list(pool.map(lambda name: (name, run(name)), names))
    return [(f"{name}.{case}", errors) for name, cases in sessions for case, errors in cases]


def ReportCases(results):
    """Prints a line per case with its errors below it, then the closing
    count; returns the exit status, 1 when any case failed."""
    failed = 0
    for name, errors in results:
        print(f"[{'  OK  ' if not errors else 'FAILED'}] {name}")
        for error in errors:
            print("    " + error.replace("\n", "\n    "))
        failed += bool(errors)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0
