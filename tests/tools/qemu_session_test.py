"""The QEMU back end of tools/dospc: what it says when QEMU or the FreeDOS
image is missing, the machines it refuses, a hung session stopped at its
time limit with what DOS had written, and files in and out."""

import argparse
import sys
import time
from concurrent.futures import ThreadPoolExecutor

from dospc import Machine, run, Session, qemu
from dospc.helpers import helper_files
from support.report import report_cases


def setup_message(name, value):
    """The message of the SystemExit a session raises with qemu.NAME set to
    `value`, or None."""
    saved = getattr(qemu, name)
    setattr(qemu, name, value)
    try:
        run(Session(Machine("qemu"), {}, []))
    except SystemExit as e:
        return str(e)
    finally:
        setattr(qemu, name, saved)
    return None


def check_setup(name, value, wanted):
    message = setup_message(name, value)
    if message is None or "\n" in message or not all(w in message for w in wanted):
        return [f"said {message!r}, expected one line with {wanted}"]
    return []


SETUP_CASES = [
    ("MissingQemuNamesThePackage", "QEMU", "qemu-system-i386-absent",
     ["qemu-system-i386-absent", "qemu-system-x86", "tools/install-deps"]),
    ("MissingImageNamesItsPlace", "FREEDOS_IMAGE", "/nonexistent/freedos-720k.img",
     ["/nonexistent/freedos-720k.img"]),
]

# Machines QEMU cannot be (with a diskette in A: or not), and a word the
# refusal must hold.
REFUSED = [
    ("GapInUarts", Machine("qemu", uarts=(False, True, False, False)), False, "2F8h"),
    ("ThirdUartAlone", Machine("qemu", uarts=(False, False, True, False)), False, "3E8h"),
    ("HerculesCard", Machine("qemu", video="hercules"), False, "hercules"),
    ("Cpu286", Machine("qemu", cpu="286"), False, "286"),
    ("Drive360k", Machine("qemu", floppy_drive=360), False, "360 KB"),
    ("DisketteWithoutDrive", Machine("qemu", floppy_drive=0), True, "without a floppy drive"),
]


def check_refused(machine, diskette, word, helpers):
    # The refusal comes before the image would be read.
    floppy = "/nonexistent/floppy.img" if diskette else None
    try:
        run(Session(machine, helper_files(helpers, "BDADUMP"), ["BDADUMP > B.TXT"],
                    floppy=floppy))
    except ValueError as e:
        if "not possible on this emulator" in str(e) and word in str(e):
            return []
        return [f"refused with {e}"]
    return ["ran the session"]


def check_no_exit_helper(helpers):
    try:
        run(Session(Machine("qemu"), {"BDADUMP.COM": f"{helpers}/BDADUMP.COM"}, []))
    except ValueError as e:
        return [] if "QEMUEXIT.COM" in str(e) else [f"refused with {e}"]
    return ["ran a session that nothing could end"]


# A program that never ends and takes no processor time (CLI; HLT; JMP to
# the HLT), so the limit can be long enough for a loaded machine to reach it.
HANG_COM = bytes.fromhex("fa f4 ebfd")


def check_hung_session(helpers):
    limit = 6
    start = time.monotonic()
    files = {**helper_files(helpers, "BDADUMP"), "HANG.COM": HANG_COM}
    result = run(Session(Machine("qemu"), files, ["BDADUMP > B.TXT", "HANG", "BDADUMP > C.TXT"],
                         time_limit=limit))
    took = time.monotonic() - start
    errors = []
    if not result.timed_out or "stopped" not in result.console:
        errors.append(f"timed_out {result.timed_out}, console {result.console!r}")
    if "B.TXT" not in result.files or "C.TXT" in result.files:
        errors.append(f"files {sorted(result.files)}, expected B.TXT alone")
    if not limit <= took < limit + 10:
        errors.append(f"took {took:.1f} s with a limit of {limit} s")
    return errors


def check_files_in_and_out(helpers):
    """Files of every size class in, a copy of each out, byte for byte."""
    sizes = [0, 1, 511, 512, 513, 2048, 70000]
    files = {f"IN{n}.BIN": bytes((i * 7 + n) & 0xFF for i in range(size))
             for n, size in enumerate(sizes)}
    lines = [f"COPY IN{n}.BIN OUT{n}.BIN > NUL" for n in range(len(sizes))]
    result = run(Session(Machine("qemu"), {**helper_files(helpers), **files}, lines))
    errors = [f"OUT{n}.BIN: {len(result.files.get(f'OUT{n}.BIN', b''))} bytes, expected {size}"
              for n, size in enumerate(sizes)
              if result.files.get(f"OUT{n}.BIN") != files[f"IN{n}.BIN"]]
    extra = set(result.files) - {f"OUT{n}.BIN" for n in range(len(sizes))}
    if extra:
        errors.append(f"files the batch did not write came back: {sorted(extra)}")
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--helpers", required=True)
    args = parser.parse_args()
    # The setup cases change the module's globals: before any session runs.
    results = [(f"Setup.{case}", check_setup(name, value, wanted))
               for case, name, value, wanted in SETUP_CASES]
    checks = [(f"Refused.{name}",
               lambda m=machine, d=diskette, w=word: check_refused(m, d, w, args.helpers))
              for name, machine, diskette, word in REFUSED]
    checks += [("Session.NeedsItsExitHelper", lambda: check_no_exit_helper(args.helpers)),
               ("Session.HungIsStoppedAtItsTimeLimit", lambda: check_hung_session(args.helpers)),
               ("Session.FilesInAndOut", lambda: check_files_in_and_out(args.helpers))]
    with ThreadPoolExecutor(len(checks)) as pool:
        results += list(pool.map(lambda c: (c[0], c[1]()), checks))
    return report_cases(results)


if __name__ == "__main__":
    sys.exit(main())
