"""The downloads rebuild to the same bytes, and build/dist holds them alone.

- rebuild: dist/ as a project of its own packs the main build's programs
  twice, in two folders, the second from a copy of the sources (new mtimes,
  no git) under a clock moved on by 400 days (faketime); both give the
  downloads of build/dist byte for byte.
- leftovers: a configure and a build over what an older tree left in
  build/dist (its build files, package/, text/, web-build/, sources.txt)
  leave the downloads there alone.
- source_date: where the downloads' date comes from, case by case."""

import argparse
import calendar
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dist_test

# What a build tree from before dist/ had a binary directory of its own
# left in build/dist: folders with a file in each, and files.
LEFTOVERS = {"CMakeFiles/Makefile.cmake": b"", "package/BIN/UARTSET.COM": b"\xc3",
             "text/UARTSET.TXT": b"UARTSET\r\n", "web-build/Makefile": b"all:\n",
             "sources.txt": b"README.md\n", "Makefile": b"all:\n", "cmake_install.cmake": b""}
# A moved clock: far enough for a date, not only a time, to show.
CLOCK_ON = "+400d"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pack(args, source, build, env=None, faketime=()):
    """Configures and builds dist/ of `source` alone in `build`, with the
    main build's programs; returns the output of a failed step, or None."""
    programs = ";".join(os.path.join(args.dos, name) for name in dist_test.PROGRAMS)
    for step in ([args.cmake, "-S", os.path.join(source, "dist"), "-B", build,
                  f"-DDOSMAINT_PROGRAMS={programs}"],
                 [args.cmake, "--build", build]):
        done = subprocess.run([*faketime, *step], capture_output=True, text=True, env=env)
        if done.returncode != 0:
            return f"{' '.join(step)} ended with {done.returncode}:\n{done.stdout}{done.stderr}"
    return None


def first_difference(a, b):
    if len(a) != len(b):
        return f"{len(a)} bytes against {len(b)}"
    offset = next(n for n, (x, y) in enumerate(zip(a, b)) if x != y)
    return f"first at byte {offset:X}h"


def differences(what, folder, against, names):
    errors = []
    for name in names:
        here, there = os.path.join(folder, name), os.path.join(against, name)
        if not os.path.isfile(here) or not os.path.isfile(there):
            errors.append(f"{what}: {name} is missing")
        elif read(here) != read(there):
            errors.append(f"{what}: {name} differs, {first_difference(read(here), read(there))}")
    return errors


def copy_sources(args, to):
    """The sources as a copy, outside git: what the package's sources hold,
    every file with a new mtime and its own mode."""
    for source in dist_test.tree_sources(args):
        target = os.path.join(to, source)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(os.path.join(args.root, source), target)


def source_date_of(args, root, env, out):
    """(status, date written, stderr) of source_date.py for the tree `root`."""
    done = subprocess.run([sys.executable, os.path.join(args.root, "dist", "source_date.py"),
                           "--root", root, "--lsm", os.path.join(root, "dist", "DOSMAINT.LSM"),
                           "--out", out], capture_output=True, text=True, env=env)
    written = read(out).decode() if os.path.isfile(out) else None
    return done.returncode, written, done.stderr


def check_rebuild(args, work):
    faketime = shutil.which("faketime")
    if not faketime:
        return ["no faketime, which moves the clock on for the second build: "
                "tools/install-deps test installs it (Debian package faketime)"]
    env = dict(os.environ)
    status, date, error = source_date_of(args, args.root, env, os.path.join(work, "date"))
    if status != 0:
        return [f"source_date.py: {error}"]
    copy = os.path.join(work, "copy")
    copy_sources(args, copy)
    moved = dict(env, SOURCE_DATE_EPOCH=date.strip())  # the copy has no git to ask
    first, second = os.path.join(work, "first"), os.path.join(work, "second")
    errors = [e for e in (pack(args, args.root, first),
                          pack(args, copy, second, moved, (faketime, "-f", CLOCK_ON))) if e]
    if errors:
        return errors
    names = dist_test.page_downloads(args)
    for build in (first, second):
        held = sorted(os.listdir(os.path.join(build, "dist")))
        if held != sorted(names):
            errors.append(f"{build}/dist holds {held}, the page offers {sorted(names)}")
    errors += differences("the second build", os.path.join(second, "dist"),
                          os.path.join(first, "dist"), names)
    errors += differences("build/dist, against a build of the tree as it is now", args.dist,
                          os.path.join(first, "dist"), names)
    return errors


def check_leftovers(args, work):
    build = os.path.join(work, "build")
    for name, data in LEFTOVERS.items():
        path = os.path.join(build, "dist", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    error = pack(args, args.root, build)
    if error:
        return [error]
    held = sorted(os.listdir(os.path.join(build, "dist")))
    expected = sorted(dist_test.page_downloads(args))
    return [] if held == expected else [f"dist holds {held}, expected {expected}"]


def git_checkout(folder, lsm, seconds):
    """A checkout of one commit at `seconds`, holding `lsm` as its LSM."""
    os.makedirs(os.path.join(folder, "dist"))
    shutil.copy(lsm, os.path.join(folder, "dist", "DOSMAINT.LSM"))
    date = f"@{seconds} +0000"
    env = dict(os.environ, GIT_AUTHOR_DATE=date, GIT_COMMITTER_DATE=date, GIT_AUTHOR_NAME="a",
               GIT_AUTHOR_EMAIL="a@a", GIT_COMMITTER_NAME="a", GIT_COMMITTER_EMAIL="a@a")
    for command in (["init", "-q"], ["add", "."], ["commit", "-q", "-m", "one"]):
        subprocess.run(["git", "-C", folder, *command], check=True, env=env, capture_output=True)


def check_source_date(args, work):
    lsm = os.path.join(args.root, "dist", "DOSMAINT.LSM")
    entered = dist_test.lsm_fields(read(lsm).decode().replace("\n", "\r\n"))["Entered-date"]
    plain = os.path.join(work, "plain")  # the sources unpacked: no git
    os.makedirs(os.path.join(plain, "dist"))
    shutil.copy(lsm, os.path.join(plain, "dist"))
    checkout = os.path.join(work, "checkout")
    git_checkout(checkout, lsm, 1700000000)
    old = os.path.join(work, "old")
    os.makedirs(os.path.join(old, "dist"))
    with open(os.path.join(old, "dist", "DOSMAINT.LSM"), "w") as f:
        f.write("Begin3\nEntered-date:   1979-12-31\nEnd\n")
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    lsm_seconds = calendar.timegm(time.strptime(entered, "%Y-%m-%d"))
    # (what, tree, SOURCE_DATE_EPOCH or None, the date written or None for a
    # refusal, what the refusal says)
    cases = [
        ("a checkout: its last commit", checkout, None, 1700000000, ""),
        ("SOURCE_DATE_EPOCH before the commit", checkout, "1234567890", 1234567890, ""),
        ("no git: the LSM's Entered-date", plain, None, lsm_seconds, ""),
        ("SOURCE_DATE_EPOCH without git", plain, "1600000000", 1600000000, ""),
        ("SOURCE_DATE_EPOCH not a number", plain, "yesterday", None, "'yesterday'"),
        ("a date before 1980", old, None, None, "before 1980"),
    ]
    errors = []
    for n, (what, tree, given, want, says) in enumerate(cases):
        out = os.path.join(work, f"date{n}")
        case_env = dict(env, **({"SOURCE_DATE_EPOCH": given} if given is not None else {}))
        status, written, error = source_date_of(args, tree, case_env, out)
        got = (status, written)
        wanted = (0, f"{want}\n") if want is not None else (1, None)
        if got != wanted or says not in error:
            errors.append(f"{what}: status {status}, wrote {written!r}, said {error!r}; "
                          f"expected {wanted} saying {says!r}")
    # Written only when it changes, so that nothing is packed again for nothing.
    out = os.path.join(work, "date0")
    os.utime(out, (1, 1))
    source_date_of(args, checkout, env, out)
    if os.stat(out).st_mtime != 1:
        errors.append("the same date was written again")
    return errors


CHECKS = {"rebuild": check_rebuild, "leftovers": check_leftovers,
          "source_date": check_source_date}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--dist", required=True, help="build/dist")
    parser.add_argument("--stage", required=True, help="build/dist-build")
    parser.add_argument("--dos", required=True, help="build/dos, the programs")
    parser.add_argument("--root", required=True, help="the source tree")
    parser.add_argument("--check", required=True, choices=sorted(CHECKS))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix=f"dosmaint-{args.check}-") as work:
        errors = CHECKS[args.check](args, work)
    for error in errors:
        print("    " + error.replace("\n", "\n    "))
    print(f"[{'  OK  ' if not errors else 'FAILED'}] Dist.{args.check}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
