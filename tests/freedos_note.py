"""After ctest: says once why the tests labelled freedos were skipped,
when the FreeDOS boot diskette is missing (the line each of them ended
on). It runs with the tree's tools/ folder on PYTHONPATH."""

from dospc import freedos

missing = freedos.missing()
if missing and missing.startswith(freedos.MISSING):
    print(f"The tests labelled freedos are skipped here: {missing}")
