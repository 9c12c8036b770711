"""The expected outputs the tests keep as files under tests/: transcripts
(exact bytes) and screens (see screens.LoadExpected)."""

import os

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
