"""Sessions on an emulated PC for the DOS tests and tools/dosrun.

A session is files in (programs, helpers, inputs, a floppy image), a batch
of DOS commands, and a time limit; it comes back as the files the batch left
on the session's drive. Each emulated PC is one back end with its Emulator
record, found by name in dospc.emulators."""

from dospc.emulators import EMULATORS, run  # noqa: F401
from dospc.session import Emulator, Machine, Result, Session  # noqa: F401
