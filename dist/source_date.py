"""source_date.py --root DIR --lsm FILE --out FILE: the date that every
download carries, as seconds since 1970 (UTC), written to OUT only when it
changed, so that what depends on it is made again only then.

The date is, as reproducible builds take it: SOURCE_DATE_EPOCH where that
is set; else, in a git checkout, the date of its last commit; else (the
sources unpacked from the package, say) the Entered-date of the package's
LSM, at midnight UTC, which the sources themselves keep. So two builds of the
same sources give the same bytes, wherever and whenever they are made."""

import argparse
import calendar
import os
import re
import subprocess
import sys
import time


def lsm_date(lsm):
    with open(lsm) as f:
        entered = re.search(r"^Entered-date:\s*(\d{4}-\d\d-\d\d)\s*$", f.read(), re.M)
    if not entered:
        raise ValueError(f"{lsm} has no Entered-date of the form YYYY-MM-DD")
    return calendar.timegm(time.strptime(entered.group(1), "%Y-%m-%d")), f"{lsm}'s Entered-date"


def commit_date(root):
    """The last commit's date, or None outside a checkout or without git."""
    if not os.path.exists(os.path.join(root, ".git")):
        return None
    try:
        done = subprocess.run(["git", "-C", root, "log", "-1", "--format=%ct"],
                              capture_output=True, text=True)
    except OSError:
        return None
    if done.returncode != 0 or not done.stdout.strip().isdigit():
        return None
    return int(done.stdout), "the last commit"


def source_date(root, lsm, environ):
    """(seconds, where they come from)."""
    given = environ.get("SOURCE_DATE_EPOCH")
    if given is not None:
        if not given.strip().isdigit():
            raise ValueError(f"SOURCE_DATE_EPOCH={given!r} is not a count of seconds")
        return int(given), "SOURCE_DATE_EPOCH"
    return commit_date(root) or lsm_date(lsm)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True, help="the source tree")
    parser.add_argument("--lsm", required=True, help="dist/DOSMAINT.LSM")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        seconds, origin = source_date(args.root, args.lsm, os.environ)
    except ValueError as e:
        print(f"source_date.py: {e}", file=sys.stderr)
        return 1
    # A FAT directory entry and a zip entry hold dates from 1980 on.
    if seconds < 315532800:
        print(f"source_date.py: {seconds} ({origin}) is before 1980, which FAT and zip cannot "
              "hold", file=sys.stderr)
        return 1
    text = f"{seconds}\n"
    if os.path.exists(args.out):
        with open(args.out) as f:
            if f.read() == text:
                return 0
    with open(args.out, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
