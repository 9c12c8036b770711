"""Every emulated PC by its name: the one place that knows the back ends.
A new emulator is a module with its Run and its Emulator record, named here."""

import contextlib

from dospc import dosbox, dosboxx, qemu, slots

EMULATORS = {e.name: e for e in (dosbox.EMULATOR, dosboxx.EMULATOR, qemu.EMULATOR)}
DEFAULT = dosbox.EMULATOR.name


def get(name):
    """The Emulator record of `name`; ValueError for no such emulator."""
    if name not in EMULATORS:
        raise ValueError(f"no emulator {name!r}; there are {', '.join(EMULATORS)}")
    return EMULATORS[name]


def run(session):
    """Runs the session on the emulator its machine names, once a processor
    is free for it (slots), where it takes one."""
    emulator = get(session.machine.emulator)
    with slots.taken() if emulator.takes_processor else contextlib.nullcontext():
        return emulator.run(session)
