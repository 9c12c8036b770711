"""Text screens: what SCRDUMP prints, or MEMSAVE saves of video memory."""

import re
from dataclasses import dataclass


# MEMSAVE ranges of a text screen, for machines that SCRDUMP cannot run on:
# the mode, columns, cursor of page 0, rows minus one, and both text windows.
SCREEN_MEMORY = "40:49:1 40:4A:2 40:50:2 40:84:1 B000:0:FA0 B800:0:FA0"


@dataclass
class Screen:
    """A text screen: mode, size, cursor and cells (character, attribute)."""
    mode: int
    columns: int
    rows: int
    cursor: tuple  # (row, column)
    cells: list    # rows of [(character, attribute)]

    @staticmethod
    def parse(data):
        lines = data.decode("ascii").split("\r\n")
        m = re.fullmatch(r"MODE (\w\w) COLUMNS (\w\w) ROWS (\w\w) CURSOR (\w\w) (\w\w)", lines[0])
        if not m:
            raise ValueError(f"not a SCRDUMP header: {lines[0]!r}")
        mode, columns, rows, row, column = (int(g, 16) for g in m.groups())
        cells = []
        for line in lines[1:rows + 1]:
            words = [int(line[i:i + 4], 16) for i in range(0, len(line), 4)]
            cells.append([(w & 0xFF, w >> 8) for w in words])
        if len(cells) != rows or any(len(row) != columns for row in cells):
            raise ValueError("SCRDUMP's cells do not fill its size")
        return Screen(mode, columns, rows, (row, column), cells)

    @staticmethod
    def from_memory(data):
        """The screen from MEMSAVE's bytes of SCREEN_MEMORY (25 rows where
        the BIOS leaves 40:84 at 0, as SCRDUMP takes them)."""
        mode, columns = data[0], int.from_bytes(data[1:3], "little")
        column, row, rows = data[3], data[4], data[5] + 1 if data[5] else 25
        video = data[6:6 + 0xFA0] if mode & 0x7F == 7 else data[6 + 0xFA0:]
        rows = min(rows, len(video) // (2 * columns))
        cells = [[(video[2 * (r * columns + c)], video[2 * (r * columns + c) + 1])
                  for c in range(columns)] for r in range(rows)]
        return Screen(mode, columns, rows, (row, column), cells)

    @staticmethod
    def blank(mode, columns, rows, attribute=0x07):
        return Screen(mode, columns, rows, (0, 0),
                      [[(0x20, attribute)] * columns for _ in range(rows)])

    def text(self):
        """One line per row, trailing blanks cut, trailing empty rows dropped."""
        lines = [bytes(c for c, _ in row).decode("cp437").rstrip(" ") for row in self.cells]
        while lines and not lines[-1]:
            lines.pop()
        return "".join(line + "\n" for line in lines)

    def differences(self, expected):
        """What differs from the expected screen, in a few sentences."""
        errors = []
        if (self.columns, self.rows) != (expected.columns, expected.rows):
            return [f"{self.columns}x{self.rows} screen, expected "
                    f"{expected.columns}x{expected.rows}"]
        if self.text() != expected.text():
            errors.append("screen text:\n" + self.text() + "expected:\n" + expected.text())
        elif self.cells != expected.cells:
            wrong = [(r, c, self.cells[r][c], expected.cells[r][c])
                     for r in range(self.rows) for c in range(self.columns)
                     if self.cells[r][c] != expected.cells[r][c]]
            errors.append(f"{len(wrong)} cells differ (row, column, got, expected): {wrong[:5]}")
        if self.cursor != expected.cursor:
            errors.append(f"cursor {self.cursor}, expected {expected.cursor}")
        return errors
