"""The expected outputs the tests keep as files under tests/: transcripts
(exact bytes) and screens (see load_expected)."""

import os
import re

from dospc.paths import ROOT
from dospc.screens import Screen

TESTS = os.path.join(ROOT, "tests")


def transcript(*names):
    """The concatenation of the named transcripts (tests/transcripts/NAME)."""
    data = b""
    for name in names:
        with open(os.path.join(TESTS, "transcripts", name), "rb") as f:
            data += f.read()
    return data


def expected_screen(name, mode):
    return load_expected(os.path.join(TESTS, "screens", name), mode)


def lines(data):
    """The non-empty lines of a text, blanks and bells at their ends cut."""
    text = data.decode("cp437") if isinstance(data, bytes) else data
    lines = text.replace("\r", "\n").split("\n")
    return [line.strip(" \a") for line in lines if line.strip(" \a")]


def load_expected(path, mode):
    """An expected screen file:

        cursor ROW COLUMN
        [columns N]               (80 when left out)
        attributes C=HH [C=HH ...]
        <one line per row: the characters, trailing blanks left out>
        <with more than one attribute: one line per row of their letters>

    With a single attribute every cell has it; with several, the second
    block names each cell's attribute by its letter (a short line means the
    rest of the row has the first attribute)."""
    with open(path, encoding="cp437") as f:
        lines = f.read().split("\n")
    m = re.fullmatch(r"cursor (\d+) (\d+)", lines[0])
    size = re.fullmatch(r"columns (\d+)", lines[1])
    if size:
        del lines[1]
    legend = re.fullmatch(r"attributes((?: \S=[0-9A-F]{2})+)", lines[1])
    if not m or not legend:
        raise ValueError(f"{path}: no cursor or attributes line")
    attributes = dict((k, int(v, 16)) for k, v in
                      (item.split("=") for item in legend.group(1).split()))
    first = next(iter(attributes.values()))
    columns, rows = int(size.group(1)) if size else 80, 25
    text = lines[2:2 + rows]
    letters = lines[2 + rows:2 + 2 * rows] if len(attributes) > 1 else [""] * rows
    if len(text) != rows or len(letters) != rows or any(len(t) > columns for t in text):
        raise ValueError(f"{path}: wants {rows} rows of at most {columns} characters")
    cells = []
    for row_text, row_letters in zip(text, letters):
        row_text = row_text.ljust(columns).encode("cp437")
        cells.append([(row_text[c], attributes[row_letters[c]] if c < len(row_letters) else first)
                      for c in range(columns)])
    return Screen(mode, columns, rows, (int(m.group(1)), int(m.group(2))), cells)
