"""Where an emulator's own behaviour differs from DOSBox 0.74's, which the
DOS tests were first written against: a case lists each difference as one
line of why and the fields it expects on that emulator instead, so that what
it checks stays exact on each."""

import dataclasses


@dataclasses.dataclass(frozen=True)
class Differs:
    emulator: str
    why: str
    expected: dict  # case fields and their values there, or functions of their values here


def On(emulator, why, **expected):
    return Differs(emulator, why, expected)


def ForEmulator(case, emulator):
    """The case as it stands on `emulator` (its `differs` applied)."""
    for difference in case.differs:
        if difference.emulator == emulator:
            case = dataclasses.replace(case, **{
                name: value(getattr(case, name)) if callable(value) else value
                for name, value in difference.expected.items()})
    return case
