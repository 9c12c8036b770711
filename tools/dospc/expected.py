"""The expected outputs the tests keep as files under tests/: transcripts
(exact bytes) and screens (see screens.LoadExpected); and what a case
expects on an emulator whose PC differs."""

import dataclasses
import os
from dataclasses import dataclass

from dospc.screens import LoadExpected

TESTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tests")


def Transcript(*names):
    """The concatenation of the named transcripts (tests/transcripts/NAME)."""
    data = b""
    for name in names:
        with open(os.path.join(TESTS, "transcripts", name), "rb") as f:
            data += f.read()
    return data


def ExpectedScreen(name, mode):
    return LoadExpected(os.path.join(TESTS, "screens", name), mode)


def Lines(data):
    """The non-empty lines of a text, blanks and bells at their ends cut."""
    text = data.decode("cp437") if isinstance(data, bytes) else data
    lines = text.replace("\r", "\n").split("\n")
    return [line.strip(" \a") for line in lines if line.strip(" \a")]


@dataclass(frozen=True)
class Differs:
    """Where one emulator's PC does otherwise than the others in a case: why,
    in one line, and the case's expectations there (a field's new value, or
    a function of its value elsewhere)."""
    why: str
    changes: dict


def On(emulator, why, **changes):
    """A case's `differs` entry for one emulator."""
    return {emulator: Differs(why, changes)}


def ExpectedOn(case, emulator):
    """The case as `emulator`'s PC should run it (its `differs` applied)."""
    differs = getattr(case, "differs", {}).get(emulator)
    if differs is None:
        return case
    return dataclasses.replace(case, **{
        name: change(getattr(case, name)) if callable(change) else change
        for name, change in differs.changes.items()})
