"""DOSBox 0.74, headless: drive C: is a host folder, the floppy an IMGMOUNT,
the batch CALLed from [autoexec]."""

import os
import subprocess
import tempfile

from dospc import files as dosfiles
from dospc.programs import find_command
from dospc.session import Emulator, how_it_ended, NotInstalled, Result

DOSBOX = "dosbox"
DOSBOX_PACKAGE = "dosbox"
TIME_LIMIT = 30  # seconds per session (about 1 s normally)
# DOSBox 0.74 spends its first 0.6 s of every session in a wait that polls
# the clock (measured: four sessions started at once on one processor all
# ended within 0.8 s). So it takes no processor of its own (dospc.slots) and
# runs at this lower priority, leaving the processors to the other PCs
# meanwhile; the rest of a session is a few tenths of a second of work.
NICENESS = 10
UART_NAMES = ("serial1", "serial2", "serial3", "serial4")
# The BIOS fits drive A: to the diskette (and an empty drive has no type).
DISKETTE_DRIVES = {360: 360, 720: 720, 1200: 1200, 1440: 1440, None: None}


def config(machine, video, *, dosbox="", cpu="cycles=max", autoexec):
    """A DOSBox configuration (DOSBox-X reads the same): the video card and
    the machine's UARTs, no sound, no upper memory; `dosbox` and `cpu` are
    more lines of those sections, `autoexec` the commands."""
    serial = "\n".join(f"{name}={'dummy' if present else 'disabled'}"
                       for name, present in zip(UART_NAMES, machine.uarts))
    return f"""[sdl]
output=surface
[dosbox]
machine={video}
memsize=16
{dosbox}[cpu]
core=normal
{cpu}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[serial]
{serial}
[dos]
umb=false
[autoexec]
{autoexec}"""


def run(session):
    EMULATOR.check(session)
    dosbox = find_command(DOSBOX, DOSBOX_PACKAGE)
    if dosbox is None:
        raise NotInstalled(f"{DOSBOX} is not installed: run tools/install-deps dosbox "
                           "(Debian package dosbox)")
    with tempfile.TemporaryDirectory(prefix="dosmaint-dosbox-") as scratch:
        drive_c = os.path.join(scratch, "c")
        home = os.path.join(scratch, "home")
        os.makedirs(drive_c)
        os.makedirs(home)
        own = dosfiles.stage(drive_c, session, mount_floppy=True)
        conf = os.path.join(scratch, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(config(session.machine, EMULATOR.video(session.machine),
                           autoexec=f'mount c "{drive_c}"\nc:\nCALL {dosfiles.BATCH}\nexit\n'))
        env = dict(os.environ, HOME=home)
        if not session.window:
            env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        timed_out, command = False, (dosbox, "-conf", conf, "-noconsole")
        limit = None if session.window else session.time_limit or TIME_LIMIT
        session.starting(command)
        try:
            done = subprocess.run(command, env=env, cwd=scratch, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=limit, check=False,
                                  preexec_fn=lambda: os.nice(NICENESS))
            console, ended = done.stdout.decode(errors="replace"), how_it_ended(done.returncode)
        except subprocess.TimeoutExpired as e:  # run() has killed DOSBox
            timed_out, console = True, (e.output or b"").decode(errors="replace")
            ended = f"killed at its time limit of {limit} s"
        return Result(dosfiles.read_all(drive_c, leave_out=own), timed_out, console, ended,
                      command)


# Its [dosbox] machine= types; the printer and game-port bits (D0h) are its
# BIOS's at power-on.
EMULATOR = Emulator(
    name="dosbox", title="DOSBox 0.74", run=run, cpus=("386",), default_cpu="386",
    videos=("svga_s3", "svga_et3000", "svga_et4000", "svga_paradise", "vesa_nolfb",
            "vesa_oldvbe", "vgaonly", "ega", "cga", "hercules", "pcjr", "tandy"),
    default_video="svga_s3",
    session_drive="C", equipment=0xD0, uarts_in_order=False, drive_types=(),
    drive_for=DISKETTE_DRIVES, reads_across_64k=True, window=True, screenshot=False,
    takes_processor=False)
