"""After ctest, in a tree that does not hold the FreeDOS diskette in git:
says once why the tests labelled freedos were skipped, when the diskette
is missing. It runs with the tree's tools/ folder on PYTHONPATH."""

from dospc import qemu

missing = qemu.diskette_missing()
if missing:
    print(f"The tests labelled freedos are skipped here: {missing}")
