"""DOSBox 0.74, headless: drive C: is a host folder, the floppy an IMGMOUNT,
the batch CALLed from [autoexec]."""

import os
import shutil
import subprocess
import tempfile

from dospc import files as dosfiles
from dospc.session import Result

TIME_LIMIT = 30  # seconds per session (about 1 s normally)
UART_NAMES = ("serial1", "serial2", "serial3", "serial4")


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
    if shutil.which("dosbox") is None:
        raise SystemExit("dosbox is not installed: run tools/install-deps "
                         "(Debian package dosbox)")
    if session.machine.cpu not in (None, "386"):
        raise ValueError(f"DOSBox 0.74 has no {session.machine.cpu} processor")
    if session.machine.floppy_drive is not None:
        raise ValueError("DOSBox 0.74 has no floppy drive types: it fits the drive to the image")
    with tempfile.TemporaryDirectory(prefix="dosmaint-dosbox-") as scratch:
        drive_c = os.path.join(scratch, "c")
        home = os.path.join(scratch, "home")
        os.makedirs(drive_c)
        os.makedirs(home)
        lines = list(session.lines)
        if session.floppy:
            dosfiles.Put(drive_c, "FLOPPY.IMG", session.floppy)
            lines.insert(0, "IMGMOUNT A C:\\FLOPPY.IMG -t floppy > NUL")
        dosfiles.PutAll(drive_c, session.files)
        dosfiles.Put(drive_c, "RUN.BAT", dosfiles.Batch(lines))
        conf = os.path.join(scratch, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(Config(session.machine,
                           autoexec=f'mount c "{drive_c}"\nc:\nCALL RUN.BAT\nexit\n'))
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
        return Result(dosfiles.ReadAll(drive_c, leave_out={*session.files, "RUN.BAT", "FLOPPY.IMG"}), timed_out, console)
