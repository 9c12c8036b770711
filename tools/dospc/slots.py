"""About as many emulated PCs at once as this machine has processors, across
every process that runs sessions (the tests side by side, tools/dosrun):
each PC takes a processor, and many more of them than there are processors
would starve one another, so that a session reached its time limit before
its PC had done its work. A session waits for a slot before its PC starts;
its time limit counts from then."""

import contextlib
import fcntl
import os
import tempfile
import time

# One lock file a slot, for every user of this machine's processors alike.
FOLDER = os.path.join(tempfile.gettempdir(), "dosmaint-session-slots")
POLL = 0.02  # seconds between looks at the slots while all are taken


def count():
    """The processors this process may run on, and one more: a PC that waits
    (for a key, at a time limit) leaves its processor to the others."""
    processors = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else \
        os.cpu_count()
    return processors + 1


def _take(slots):
    """An open lock file of a free slot, locked, or None when all are taken."""
    for number in range(slots):
        handle = open(os.path.join(FOLDER, f"{number}.lock"), "a")
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return handle
        except BlockingIOError:
            handle.close()
    return None


@contextlib.contextmanager
def taken(slots=None):
    """Holds one of `slots` (count()) slots for the body's length, having
    waited for one."""
    os.makedirs(FOLDER, mode=0o777, exist_ok=True)
    slots = slots or count()
    while (handle := _take(slots)) is None:
        time.sleep(POLL)
    try:
        yield
    finally:
        handle.close()  # the lock goes with the file
