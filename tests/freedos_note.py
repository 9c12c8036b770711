"""After ctest, in a tree that does not hold the FreeDOS diskette in git:
says once why the tests labelled freedos were skipped, when the diskette
is missing. Its argument is the tree's tools/ folder.

    python3 freedos_note.py TOOLS"""

import sys

sys.path.insert(0, sys.argv[1])
from dospc import qemu  # noqa: E402

missing = qemu.DisketteMissing()
if missing:
    print(f"The tests labelled freedos are skipped here: {missing}")
