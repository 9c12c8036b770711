"""Sessions on an emulated PC for the DOS tests and tools/dosrun.

A session is files in (programs, helpers, inputs, a floppy image), a batch
of DOS commands, and a time limit; it comes back as the files the batch left
on drive C:. Each emulated PC is one back end behind Run()."""

from dospc.session import Machine, Result, Run, Session  # noqa: F401
