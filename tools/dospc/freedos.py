"""The FreeDOS boot diskette that the QEMU sessions boot. The project does
not carry one: it is found, in this order, at the path in DOSMAINT_FREEDOS
(a user's own) or at ../shared/freedos/freedos-720k.img beside the
checkout. Before a session boots it, it must be a FAT12 or FAT16 diskette
whose boot sector loads KERNEL.SYS, with KERNEL.SYS and COMMAND.COM in its
root: else it is refused by name, rather than left to hang at boot.

Where DOSMAINT_FREEDOS_SHA256 is set (CI does), the diskette must be there
and have that sha256: a missing one then fails the tests that boot it
instead of skipping them, and main(), which tools/test runs first, fails
the whole run early."""

import hashlib
import os
import subprocess
import sys

from dospc.paths import ROOT
from dospc.programs import find_command
from dospc.session import NotInstalled

VARIABLE = "DOSMAINT_FREEDOS"
SHA256_VARIABLE = "DOSMAINT_FREEDOS_SHA256"
# ../shared/ beside the checkout, which CI and the developers have.
SHARED = os.path.join(os.path.dirname(ROOT), "shared", "freedos", "freedos-720k.img")
NEEDS = ("KERNEL.SYS", "COMMAND.COM")
# What a missing diskette's line begins with: the tests that boot FreeDOS
# are skipped on it (tests/freedos.cmake).
MISSING = "the FreeDOS boot diskette is missing: "
HOW = (f"set {VARIABLE} to a FreeDOS boot diskette image (a FAT diskette that boots FreeDOS, "
       "with KERNEL.SYS and COMMAND.COM in its root; the FreeDOS project's downloads have "
       f"one) or put one at {SHARED}")

SECTOR = 512
# The FreeDOS boot sector loads the kernel by this name (8.3, as a
# directory entry holds it); MS-DOS's, or mformat's, names another or none.
KERNEL_ENTRY = b"KERNEL  SYS"


class Unusable(SystemExit):
    """A diskette that cannot boot a session: the message names it and says
    why. Like NotInstalled, it ends a test or a script on that one line;
    tools/dosrun ends with 125 on it."""


def path():
    """The diskette's path as the look-up finds it, whether it is there or
    not: DOSMAINT_FREEDOS where set (not empty), else the shared one."""
    return os.environ.get(VARIABLE) or SHARED


def missing():
    """The line that says the diskette is missing and how to provide it,
    or None where it is there."""
    image = path()
    if os.path.isfile(image):
        return None
    if os.environ.get(VARIABLE):
        where = f"{VARIABLE} names {image}, which is not there"
    else:
        where = f"{VARIABLE} is not set and there is no {image}"
    if os.environ.get(SHA256_VARIABLE):
        # Required: a line that the tests are not skipped on.
        return (f"the FreeDOS boot diskette is required ({SHA256_VARIABLE} is set) and "
                f"missing: {where}; {HOW}")
    return MISSING + where + "; " + HOW


def _sha256(image):
    with open(image, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def required():
    """Where DOSMAINT_FREEDOS_SHA256 is set: the line that says the diskette
    is missing or has another sum, or None where it is right. None where the
    variable is not set."""
    wanted = os.environ.get(SHA256_VARIABLE)
    if not wanted:
        return None
    said = missing()
    if said:
        return said
    actual = _sha256(path())
    if actual != wanted.lower():
        return (f"the FreeDOS boot diskette {path()} has the sha256 {actual}, not {wanted} as "
                f"{SHA256_VARIABLE} requires")
    return None


def _root_names(image):
    """The names in the diskette's root, hidden and system files too; None
    where mtools cannot read it as FAT."""
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")
    done = subprocess.run([find_command("mdir", "mtools") or "mdir", "-a", "-b", "-i", image,
                           "::"], env=env, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        return None
    return {line.rsplit("/", 1)[-1].upper() for line in done.stdout.splitlines() if line}


def refusal(image):
    """Why the diskette at `image` cannot boot a session, in one line; None
    where it can."""
    return _examined(image)[0]


def _examined(image):
    """(refusal(image), the names in its root where it has them)."""
    said = f"the FreeDOS boot diskette {image}"
    try:
        with open(image, "rb") as f:
            boot = f.read(SECTOR)
            size = os.fstat(f.fileno()).st_size
    except OSError as e:
        return f"{said} cannot be read: {e.strerror or e}", None
    # The session takes the diskette's BIOS parameter block as FAT12's and
    # FAT16's (the hard disk it boots from is made of it).
    if (len(boot) < SECTOR or size % SECTOR or boot[510:512] != b"\x55\xaa"
            or int.from_bytes(boot[11:13], "little") != SECTOR
            or int.from_bytes(boot[22:24], "little") == 0):
        return f"{said} is no FAT12 or FAT16 diskette image that boots", None
    names = _root_names(image)
    if names is None:
        return f"{said} is no FAT diskette that mtools can read", None
    lacks = [n for n in NEEDS if n not in names]
    if lacks:
        return (f"{said} boots no DOS: its root has no {' and no '.join(lacks)} (a FreeDOS boot "
                f"diskette holds {' and '.join(NEEDS)})"), names
    if KERNEL_ENTRY not in boot:
        return f"{said} boots no FreeDOS: its boot sector does not load KERNEL.SYS", names
    return None, names


def diskette():
    """(the diskette's path, the names in its root) for a session to boot;
    NotInstalled where it is missing, Unusable where it cannot boot."""
    said = missing()
    if said:
        raise NotInstalled(said)
    wrong, names = required(), None
    if not wrong:
        wrong, names = _examined(path())
    if wrong:
        raise Unusable(wrong)
    return path(), names


def main():
    """tools/test's first step: 1, on a line that says what is wrong, where
    DOSMAINT_FREEDOS_SHA256 requires a diskette that is missing or another;
    else 0."""
    wrong = required()
    if wrong:
        sys.stderr.write(f"{wrong}\n")
        return 1
    return 0
