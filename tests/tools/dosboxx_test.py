"""The DOSBox-X back end of the session library: files come back byte for
byte, a hung session ends at its time limit with what it had written, a
crashed one is run again, and what it needs is asked for plainly."""

import argparse
import os
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

from dospc import Machine, run, Session, dosboxx
from dospc.helpers import helper_files
from support.report import report_cases

X = Machine("dosbox-x")


def check_files_round_trip(dos, helpers):
    """Every byte value, in a file larger than node's 8 KiB buffer pool, in
    and back out through DOS's COPY; a file the batch deletes stays away."""
    large, small = bytes(range(256)) * 40 + b"end", b"small\r\n"
    session = Session(X, {"IN.BIN": large, "IN.TXT": small, "GONE.TXT": b"x",
                          **helper_files(helpers, "ENDCLOSE")},
                      ["COPY IN.BIN OUT.BIN > NUL", "COPY IN.TXT OUT.TXT > NUL", "DEL GONE.TXT"])
    result = run(session)
    errors = []
    for name, data in (("OUT.BIN", large), ("OUT.TXT", small)):
        if result.files.get(name) != data:
            errors.append(f"{name} {len(result.files.get(name, b''))} bytes, "
                          f"not the {len(data)} put in")
    if set(result.files) != {"OUT.BIN", "OUT.TXT"}:
        errors.append(f"files {sorted(result.files)}, expected only OUT.BIN and OUT.TXT")
    return errors


def check_time_limit(dos, helpers):
    """HEADSWP waiting for Return at the keyboard never ends: the session
    stops at its time limit and keeps the files written before."""
    # Timed from the runner's start: the session may first wait for a
    # processor.
    started = []
    session = Session(X, {"HEADSWP.COM": os.path.join(dos, "HEADSWP.COM"),
                          **helper_files(helpers, "ENDCLOSE")},
                      ["ECHO before > BEFORE.TXT", "HEADSWP B: /T40", "ECHO after > AFTER.TXT"],
                      time_limit=3, announce=lambda _: started.append(time.monotonic()))
    result = run(session)
    took = time.monotonic() - started[0]
    errors = []
    if not result.timed_out or not 3 <= took < 12:
        errors.append(f"timed out {result.timed_out} after {took:.1f} s, limit 3 s")
    if sorted(result.files) != ["BEFORE.TXT"]:
        errors.append(f"files {sorted(result.files)}, expected BEFORE.TXT alone")
    return errors


def check_crash_runs_again(dos, helpers):
    """A runner that reports a crash on its first start: the session is run
    again and gives the second run's files."""
    with tempfile.TemporaryDirectory(prefix="dosmaint-crash-") as scratch:
        stub = os.path.join(scratch, "runner.js")
        with open(stub, "w") as f:
            f.write(f"""const fs = require("fs"), path = require("path");
const out = process.argv[process.argv.indexOf("--out") + 1];
const once = {scratch!r} + "/started";
const crash = !fs.existsSync(once);
fs.writeFileSync(once, "");
fs.writeFileSync(path.join(out, crash ? "FIRST.TXT" : "SECOND.TXT"), "x");
const end = crash ? "crash" : "marker";
console.log(JSON.stringify({{end, error: null, files: [], console: ""}}));
""")
        real, dosboxx.RUNNER = dosboxx.RUNNER, stub
        try:
            result = run(Session(X, helper_files(helpers, "ENDCLOSE"), ["REM"]))
        finally:
            dosboxx.RUNNER = real
    errors = []
    if sorted(result.files) != ["SECOND.TXT"] or result.timed_out:
        errors.append(f"files {sorted(result.files)}, expected the second run's")
    if "attempt 1: crash" not in result.console or "attempt 2: marker" not in result.console:
        errors.append(f"console does not tell the attempts: {result.console[:200]!r}")
    return errors


def check_asks_for_end_close(dos, helpers):
    try:
        run(Session(X, {}, ["REM"]))
    except ValueError as e:
        return [] if "ENDCLOSE" in str(e) else [f"error {e}"]
    return ["a session without ENDCLOSE.COM ran"]


def check_unknown_processor(dos, helpers):
    try:
        run(Session(Machine("dosbox-x", cpu="80186"), helper_files(helpers, "ENDCLOSE")))
    except ValueError as e:
        # The refusal names every processor it has.
        return [] if all(c in str(e) for c in dosboxx.CPUS) else [f"error {e}"]
    return ["a session on an 80186 ran"]


def check_no_drive_types(dos, helpers):
    """Its BIOS fits drive A: to the diskette: a drive type asked for is
    refused, not left out unsaid."""
    try:
        run(Session(Machine("dosbox-x", floppy_drive=1440), helper_files(helpers, "ENDCLOSE")))
    except ValueError as e:
        return [] if "fits the drive to the diskette" in str(e) else [f"error {e}"]
    return ["a session with a 1440 KB drive type ran"]


CASES = [check_files_round_trip, check_time_limit, check_asks_for_end_close,
         check_unknown_processor, check_no_drive_types]
ALONE = [check_crash_runs_again]  # it swaps the module's runner


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dos", required=True, help="build/dos, the programs")
    parser.add_argument("--helpers", required=True, help="the DOS test helpers")
    args = parser.parse_args()
    with ThreadPoolExecutor(len(CASES)) as pool:
        results = list(pool.map(lambda c: (c.__name__.removeprefix("check_"),
                                           c(args.dos, args.helpers)), CASES))
    results += [(c.__name__.removeprefix("check_"), c(args.dos, args.helpers)) for c in ALONE]
    return report_cases(results)


if __name__ == "__main__":
    sys.exit(main())
