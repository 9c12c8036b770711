"""The QEMU back end of tools/dospc: what it says when QEMU or the FreeDOS
image is missing, the machines it refuses, a hung session stopped at its
time limit with what DOS had written and the screen then, files in and out,
UARTs that the COM table does not list and what each UART received, and
the head's travel read from the floppy controller's trace."""

import argparse
import os
import sys
import time
from concurrent.futures import ThreadPoolExecutor

from dospc import Machine, run, Session, freedos, qemu
from dospc.helpers import helper_files
from support.report import report_cases


def setup_message(name, value):
    """The message of the SystemExit a session raises with qemu.NAME, or the
    environment variable NAME where it is one of dospc.freedos's, set to
    `value`; or None."""
    where = os.environ if name == freedos.VARIABLE else vars(qemu)
    saved = where.get(name)
    where[name] = value
    try:
        run(Session(Machine("qemu"), {}, []))
    except SystemExit as e:
        return str(e)
    finally:
        if saved is None:
            del where[name]
        else:
            where[name] = saved
    return None


def check_setup(name, value, wanted):
    message = setup_message(name, value)
    if message is None or "\n" in message or not all(w in message for w in wanted):
        return [f"said {message!r}, expected one line with {wanted}"]
    return []


SETUP_CASES = [
    ("MissingQemuNamesThePackage", "QEMU", "qemu-system-i386-absent",
     ["qemu-system-i386-absent", "qemu-system-x86", "tools/install-deps"]),
    ("MissingImageNamesItsPlace", freedos.VARIABLE, "/nonexistent/freedos-720k.img",
     ["/nonexistent/freedos-720k.img", freedos.VARIABLE, "KERNEL.SYS", "COMMAND.COM"]),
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
    ("UnlistedUartOffEightPorts", Machine("qemu", unlisted_uarts=(0x3EC,)), False, "3ECh"),
    ("UnlistedUartBelowTheCards", Machine("qemu", unlisted_uarts=(0xF8,)), False, "100h"),
    ("UnlistedUartOnAListedOne", Machine("qemu", unlisted_uarts=(0x2F8,)), False,
     "one UART at 2F8h already"),
    ("UnlistedUartTwice", Machine("qemu", unlisted_uarts=(0x2E0, 0x2E0)), False, "2E0h already"),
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


def check_no_listing_helper(helpers):
    """An unlisted UART at a standard address needs BDASET to leave the table."""
    try:
        run(Session(Machine("qemu", unlisted_uarts=(0x3E8,)), helper_files(helpers, "BDADUMP"),
                    []))
    except ValueError as e:
        return [] if "BDASET.COM" in str(e) else [f"refused with {e}"]
    return ["ran a session whose COM table would list the UART"]


# (name, machine, the table and equipment byte BDADUMP shows at the start,
# the batch's ECHO lines, what each UART received by address)
UART_CASES = [
    ("ThirdUartLeftOut", Machine("qemu", unlisted_uarts=(0x3E8,)), b"COM 03F8 02F8 0000 0000 EQ 04",
     ["ECHO ONE>COM1", "ECHO TWO>COM2"], {0x3F8: b"ONE\r\n", 0x2F8: b"TWO\r\n", 0x3E8: b""}),
    ("SecondAndFourthLeftOut", Machine("qemu", uarts=(True, False, False, False),
                                       unlisted_uarts=(0x2E8, 0x2F8)),
     b"COM 03F8 0000 0000 0000 EQ 02", ["ECHO ONE>COM1"],
     {0x3F8: b"ONE\r\n", 0x2E8: b"", 0x2F8: b""}),
    # Off the standard addresses the BIOS finds nothing to list.
    ("CardOffTheStandardAddresses", Machine("qemu", uarts=(False,) * 4, unlisted_uarts=(0x2E0,)),
     b"COM 0000 0000 0000 0000 EQ 00", [], {0x2E0: b""}),
    ("ListedUartsReceive", Machine("qemu", uarts=(True,) * 4), b"COM 03F8 02F8 03E8 02E8 EQ 08",
     ["ECHO 1>COM1", "ECHO 2>COM2", "ECHO 3>COM3", "ECHO 4>COM4"],
     {0x3F8: b"1\r\n", 0x2F8: b"2\r\n", 0x3E8: b"3\r\n", 0x2E8: b"4\r\n"}),
]


def check_uarts(helpers, machine, table, lines, received):
    result = run(Session(machine, helper_files(helpers, "BDADUMP", "BDASET"),
                         ["BDADUMP > B.TXT", *lines]))
    errors = []
    if not result.files.get("B.TXT", b"").startswith(table + b" "):
        errors.append(f"BDADUMP: {result.files.get('B.TXT')!r}, expected {table!r}")
    if result.received != received:
        errors.append(f"received {result.received}, expected {received}")
    return errors


# What QEMU traces of the floppy controller: (reg, value) writes.
def trace(*writes):
    return "".join(f"fdc_ioport_write write reg {reg:#04x} val {value:#04x}\n"
                   for reg, value in writes)


def fifo(*values):
    return [(5, v) for v in values]


# (name, trace, the head's stops)
TRAVEL_CASES = [
    ("NoCommands", trace((2, 0x1C)), ()),
    ("RecalibrateIsCylinderZero", trace(*fifo(0x07, 0x00, 0x08)), (0,)),
    ("SeeksInOrder", trace(*fifo(0x0F, 0x00, 0x4F, 0x0F, 0x00, 0x00, 0x0F, 0x04, 0x27)),
     (79, 0, 39)),
    # A READ DATA's cylinder byte addresses the sector, it does not move the
    # head, and its eight parameters are not commands (0x0F among them).
    ("ReadParametersAreNotCommands",
     trace(*fifo(0x07, 0x00, 0xE6, 0x00, 0x0F, 0x00, 0x01, 0x02, 0x01, 0x1B, 0xFF)), (0,)),
    ("SameCylinderOnce", trace(*fifo(0x0F, 0x00, 0x4F, 0x0F, 0x00, 0x4F, 0x07, 0x00)), (79, 0)),
    ("RelativeSeekSteps", trace(*fifo(0x0F, 0x00, 0x0A, 0xCF, 0x00, 0x05, 0x8F, 0x00, 0x0C)),
     (10, 15, 3)),
    # Writes to other registers (the digital output register, 3F2h) between
    # the bytes of a command.
    ("OtherRegistersLeftOut", trace((5, 0x0F), (2, 0x1C), (5, 0x00), (7, 0x00), (5, 0x4F)),
     (79,)),
    ("CommandCutShort", trace(*fifo(0x0F, 0x00, 0x4F, 0x0F, 0x00)), (79,)),
]


def check_travel(text, stops):
    got = qemu.head_travel(text)
    return [] if got == stops else [f"stops {got}, expected {stops}"]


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
    limit = 4
    files = {**helper_files(helpers, "BDADUMP"), "HANG.COM": HANG_COM}
    # Timed from QEMU's start: the session may first wait for a processor.
    started = []
    result = run(Session(Machine("qemu"), files, ["BDADUMP > B.TXT", "HANG", "BDADUMP > C.TXT"],
                         time_limit=limit, announce=lambda _: started.append(time.monotonic())))
    took = time.monotonic() - started[0]
    errors = []
    if not result.timed_out or "stopped" not in result.console:
        errors.append(f"timed_out {result.timed_out}, console {result.console!r}")
    if "B.TXT" not in result.files or "C.TXT" in result.files:
        errors.append(f"files {sorted(result.files)}, expected B.TXT alone")
    screen = result.last_screen.text() if result.last_screen else ""
    if "FreeCom version" not in screen:
        errors.append(f"the screen at the stop: {screen!r}, expected FreeCOM's banner")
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
    results += [(f"HeadTravel.{name}", check_travel(text, stops))
                for name, text, stops in TRAVEL_CASES]
    checks = [(f"Refused.{name}",
               lambda m=machine, d=diskette, w=word: check_refused(m, d, w, args.helpers))
              for name, machine, diskette, word in REFUSED]
    checks += [(f"Uarts.{name}", lambda m=machine, t=table, lines=lines, r=received:
                check_uarts(args.helpers, m, t, lines, r))
               for name, machine, table, lines, received in UART_CASES]
    checks += [("Session.NeedsItsExitHelper", lambda: check_no_exit_helper(args.helpers)),
               ("Session.UnlistedUartNeedsBdaset", lambda: check_no_listing_helper(args.helpers)),
               ("Session.HungIsStoppedAtItsTimeLimit", lambda: check_hung_session(args.helpers)),
               ("Session.FilesInAndOut", lambda: check_files_in_and_out(args.helpers))]
    with ThreadPoolExecutor(len(checks)) as pool:
        results += list(pool.map(lambda c: (c[0], c[1]()), checks))
    return report_cases(results)


if __name__ == "__main__":
    sys.exit(main())
