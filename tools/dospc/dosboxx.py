"""DOSBox-X, compiled to WebAssembly (npm package "emulators"), run headless
by node through tools/node/dosboxx_session.js: drive C: is the emulator's own
file system, filled from a host folder and read back into one; the batch is
CALLed from [autoexec] and echoes a marker line when it is done."""

import json
import os
import shutil
import subprocess
import tempfile

from dospc import files as dosfiles
from dospc.dosbox import DISKETTE_DRIVES, config
from dospc.paths import BUILD, ROOT
from dospc.programs import find_command
from dospc.session import Emulator, how_it_ended, NotInstalled, Result

RUNNER = os.path.join(ROOT, "tools", "node", "dosboxx_session.js")
# The npm set of tools/node/dosbox-x, as tools/install-deps dosbox-x installs it.
MODULES = os.path.join(BUILD, "node", "dosbox-x", "node_modules")
TIME_LIMIT = 30  # seconds per session (about 1 s normally)
CPUS = ("8086", "286", "386", "486", "pentium")
DEFAULT_CPU = "386"
MACHINES = ("svga_s3", "vgaonly", "ega", "cga", "mda", "hercules", "pcjr", "tandy")
# Liftoff, V8's baseline WebAssembly compiler, alone: a session is over
# before the optimising compiler's work would pay, and that work took two
# thirds of a session's processor time.
NODE_OPTIONS = ("--liftoff-only",)
# A line no batch of the tests prints: the batch has ended. The emulator
# reports DOS standard output even when it goes to NUL, and there it does
# not show on the screen.
MARKER = "DOSMAINT-SESSION-END"
# The emulator crashes now and then (a WebAssembly "null function") when DOS
# closes a written file at a program's end, as it does with a redirected
# standard output: in a few runs in a hundred. ENDCLOSE, resident from the
# start of every session, closes a program's files itself when the program
# ends with INT 21h AH=4Ch or 00h, which never set it off. The shell's CLS
# crashes it too (in CON's escape sequences): batches use SETMODE instead.
# What is left (a program that DOS ends by itself) is met by running a
# crashed session again, up to this many times in all.
ATTEMPTS = 3
ENDCLOSE = "ENDCLOSE"


# fastbioslogo skips the BIOS logo's pause, and fixed cycles skip the
# second that cycles=max spends at power-on: a session then boots in about
# 0.3 s instead of 1.3 s. 100000 instructions a millisecond is far more than
# the programs need.
def _config(machine):
    return config(machine, EMULATOR.video(machine), dosbox="fastbioslogo=true\n",
                  cpu=f"cputype={machine.cpu or DEFAULT_CPU}\ncycles=fixed 100000",
                  autoexec=f"@mount c . > NUL\n@c:\n@CALL {dosfiles.BATCH}\n")


def _check(session):
    EMULATOR.check(session)
    if f"{ENDCLOSE}.COM" not in session.files:
        raise ValueError(f"a DOSBox-X session needs the helper {ENDCLOSE}.COM among its files "
                         "(dospc.helpers.helper_files)")
    if find_command("node", "nodejs") is None or not os.path.isdir(
            os.path.join(MODULES, "emulators")):
        raise NotInstalled("node or the npm package emulators is missing: "
                           "run tools/install-deps dosbox-x")


def _attempt(session, scratch):
    """One boot: (files, how it ended, console text, how node ended, its
    command line)."""
    drive_c = os.path.join(scratch, "c")
    out = os.path.join(scratch, "out")
    for folder in (drive_c, out):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    # After the marker the batch waits, so that the screen stays as the
    # batch left it (the shell would show its prompt) while it is read.
    own = dosfiles.stage(drive_c, session, first=[ENDCLOSE],
                         last=[f"ECHO {MARKER} > NUL", "PAUSE > NUL"], mount_floppy=True)
    conf = os.path.join(scratch, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(_config(session.machine))
    limit = session.time_limit or TIME_LIMIT
    command = [find_command("node", "nodejs") or "node", *NODE_OPTIONS, RUNNER, "--modules",
               MODULES, "--drive", drive_c, "--conf", conf, "--out", out, "--marker", MARKER,
               "--time-limit", str(limit)]
    if session.screenshot:
        command += ["--screenshot", os.path.abspath(session.screenshot)]
    session.starting(command)
    try:
        # The runner ends itself at the time limit; this one is for a node
        # that does not.
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=limit + 10, check=False)
        text = done.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired as e:  # run() has killed node
        return ({}, "time-limit", (e.output or b"").decode(errors="replace"),
                f"node killed at its time limit of {limit + 10} s", command)
    node = how_it_ended(done.returncode)
    last = text.rstrip("\n").rsplit("\n", 1)[-1]
    try:
        report = json.loads(last)
    except ValueError:
        return {}, "crash", text, f"node ended with {node} and no report", command
    console = report["console"] + (f"\n{report['error']}" if report["error"] else "")
    files = dosfiles.read_all(out, leave_out=own)
    return files, report["end"], console, f"node ended with {node}: {report['end']}", command


def run(session):
    _check(session)
    consoles = []
    with tempfile.TemporaryDirectory(prefix="dosmaint-dosboxx-") as scratch:
        for attempt in range(ATTEMPTS):
            files, end, console, ended, command = _attempt(session, scratch)
            consoles.append(f"attempt {attempt + 1}: {end}\n{console}")
            if end != "crash":
                break
    if attempt:
        ended += f" (attempt {attempt + 1} of {ATTEMPTS})"
    return Result(files, end == "time-limit", "\n".join(consoles), ended, tuple(command))


# No printer or game port at power-on; the BIOS answers INT 13h fn 08h as
# DOSBox 0.74's does.
EMULATOR = Emulator(
    name="dosbox-x", title="DOSBox-X in node", run=run, cpus=CPUS, default_cpu=DEFAULT_CPU,
    videos=MACHINES, default_video="svga_s3", session_drive="C", equipment=0x00,
    uarts_in_order=False, drive_types=(),
    drive_for=DISKETTE_DRIVES, reads_across_64k=True, window=False, screenshot=True)
