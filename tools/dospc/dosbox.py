"""DOSBox 0.74, headless: drive C: is a host folder, the floppy an IMGMOUNT,
the batch CALLed from [autoexec]."""

import os
import shutil
import subprocess
import tempfile

from dospc import files as dosfiles
from dospc.session import Emulator, NotInstalled, Result

TIME_LIMIT = 30  # seconds per session (about 1 s normally)
UART_NAMES = ("serial1", "serial2", "serial3", "serial4")
# The BIOS fits drive A: to the diskette (and an empty drive has no type).
DISKETTE_DRIVES = {360: 360, 720: 720, 1200: 1200, 1440: 1440, None: None}


def Config(machine, *, dosbox="", cpu="cycles=max", autoexec):
    """A DOSBox configuration (DOSBox-X reads the same): the machine's video
    card and UARTs, no sound, no upper memory; `dosbox` and `cpu` are more
    lines of those sections, `autoexec` the commands."""
    serial = "\n".join(f"{name}={'dummy' if present else 'disabled'}"
                       for name, present in zip(UART_NAMES, machine.uarts))
    return f"""[sdl]
output=surface
[dosbox]
machine={machine.video}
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


def Run(session):
    EMULATOR.Check(session)
    if shutil.which("dosbox") is None:
        raise NotInstalled("dosbox is not installed: run tools/install-deps "
                           "(Debian package dosbox)")
    with tempfile.TemporaryDirectory(prefix="dosmaint-dosbox-") as scratch:
        drive_c = os.path.join(scratch, "c")
        home = os.path.join(scratch, "home")
        os.makedirs(drive_c)
        os.makedirs(home)
        own = dosfiles.Stage(drive_c, session, mount_floppy=True)
        conf = os.path.join(scratch, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(Config(session.machine,
                           autoexec=f'mount c "{drive_c}"\nc:\nCALL {dosfiles.BATCH}\nexit\n'))
        env = dict(os.environ, HOME=home)
        if not session.window:
            env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        timed_out = False
        try:
            done = subprocess.run(["dosbox", "-conf", conf, "-noconsole"], env=env, cwd=scratch,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=None if session.window else
                                  session.time_limit or TIME_LIMIT, check=False)
            console = done.stdout.decode(errors="replace")
        except subprocess.TimeoutExpired as e:  # run() has killed DOSBox
            timed_out, console = True, (e.output or b"").decode(errors="replace")
        return Result(dosfiles.ReadAll(drive_c, leave_out=own), timed_out, console)


# Its [dosbox] machine= types; the printer and game-port bits (D0h) are its
# BIOS's at power-on.
EMULATOR = Emulator(
    name="dosbox", title="DOSBox 0.74", run=Run, cpus=("386",), default_cpu="386",
    videos=("svga_s3", "svga_et3000", "svga_et4000", "svga_paradise", "vesa_nolfb",
            "vesa_oldvbe", "vgaonly", "ega", "cga", "hercules", "pcjr", "tandy"),
    session_drive="C", equipment=0xD0, uarts_in_order=False, drive_types=(),
    drive_for=DISKETTE_DRIVES, reads_across_64k=True, window=True, screenshot=False)
