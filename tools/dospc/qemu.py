"""QEMU with SeaBIOS, booting FreeDOS: a real BIOS over emulated hardware
(floppy controller with ISA DMA, VGA, UARTs) and a real DOS kernel.

The PC boots from a hard disk made from a copy of the FreeDOS boot diskette
that dospc.freedos finds (C:, so that drive A: is free for the session's
diskette), and the session's files sit on a second hard disk of their own
(D:, a FAT image made with mformat, filled and read back with mcopy).
C:'s AUTOEXEC.BAT CALLs the session's batch on D: and then runs QEMUEXIT,
which ends QEMU through its isa-debug-exit port."""

import os
import shutil
import socket
import struct
import subprocess
import tempfile

from dospc import files as dosfiles
from dospc import freedos
from dospc.programs import find_command
from dospc.screens import Screen
from dospc.session import (UART_ADDRESSES, Emulator, how_it_ended, NotInstalled, NotPossible,
                           Result)

QEMU = "qemu-system-i386"
QEMU_PACKAGE = "qemu-system-x86"
MTOOLS_PACKAGE = "mtools"
TIME_LIMIT = 60  # seconds per session (1-4 s normally)
EXIT_HELPER = "QEMUEXIT.COM"
DEBUG_EXIT_PORT = 0xF4
# What QEMU exits with when QEMUEXIT writes 0 to the port: (0 << 1) | 1.
EXIT_STATUS = 1

# Both hard disks: 16 heads of 63 sectors, the first partition at the start
# of the second track, as DOS's own FDISK lays it out.
HEADS, SECTORS = 16, 63
PARTITION_START = SECTORS
DATA_CYLINDERS = 16  # 8 MB, FAT12 with 512 root entries
FAT12_PARTITION = 0x01

# A master boot record: copies itself from 0:7C00 to 0:0600, reads the
# first partition's boot sector (CHS from the partition table) to 0:7C00
# and jumps to it with DL still the boot drive; INT 18h if the read fails.
MBR_CODE = bytes.fromhex(
    "fa"              # cli
    "31c0"            # xor ax, ax
    "8ed8 8ec0 8ed0"  # mov ds/es/ss, ax
    "bc007c"          # mov sp, 7C00h
    "fb fc"           # sti; cld
    "be007c"          # mov si, 7C00h
    "bf0006"          # mov di, 0600h
    "b90001"          # mov cx, 100h
    "f3a5"            # rep movsw
    "ea1e060000"      # jmp 0000:061Eh (the next instruction, moved)
    "bebe07"          # mov si, 07BEh (the first partition entry)
    "8a7401"          # mov dh, [si+1] (head)
    "8b4c02"          # mov cx, [si+2] (sector, cylinder)
    "b80102"          # mov ax, 0201h (read one sector)
    "bb007c"          # mov bx, 7C00h
    "cd13"            # int 13h
    "7205"            # jc +5
    "ea007c0000"      # jmp 0000:7C00h
    "cd18")           # int 18h (no bootable disk)

# The diskette's boot sector (FreeDOS's FAT12 loader) boots a partition once
# its BIOS parameter block says where the partition lies and which drive it
# is on; offsets within that block:
BPB_SECTORS_PER_TRACK = 0x18
BPB_HEADS = 0x1A
BPB_HIDDEN_SECTORS = 0x1C
BPB_DRIVE_NUMBER = 0x24
FIRST_HARD_DISK = 0x80

SESSION_DRIVE = "D"  # the second hard disk: C: is the one it boots from

# SWITCHES=/F: no pause for F5/F8 at boot (2 s once a CONFIG.SYS exists).
# BUFFERS=40: FreeDOS's few default disk buffers made each program start
# here about a third slower (10 did as well, 20 and 99 did worse).
CONFIG = """SWITCHES=/F
BUFFERS=40
"""
# FreeDOS starts with BREAK ON, which makes it poll the keyboard on every
# DOS call: a quarter of each program start here. BREAK OFF is MS-DOS's
# default; console input still notices Ctrl-C.
AUTOEXEC = f"""@ECHO OFF
BREAK OFF
{SESSION_DRIVE}:
CALL {dosfiles.BATCH}
{SESSION_DRIVE}:\\{EXIT_HELPER[:-4]}
"""

# By QEMU's own names (-vga).
VIDEO_CARDS = ("std",)
CPUS = {None: None, "486": "486", "pentium": "pentium"}
FLOPPY_DRIVE_TYPES = {None: "auto", 1200: "120", 1440: "144", 2880: "288"}
# With drive type "auto" QEMU takes a drive of its own types for the
# diskette, and a 2.88 MB one for an empty drive; SeaBIOS reports the
# drive's type from CMOS, whatever diskette is in it.
AUTO_DRIVES = {360: 1200, 720: 1440, 1200: 1200, 1440: 1440, None: 2880}


def _chs(lba):
    cylinder, rest = divmod(lba, HEADS * SECTORS)
    head, sector = divmod(rest, SECTORS)
    return bytes([head, (sector + 1) | (cylinder >> 2 & 0xC0), cylinder & 0xFF])


def _master_boot_record(code, sectors, active):
    """Sector 0 of a disk with one FAT12 partition from PARTITION_START."""
    mbr = bytearray(512)
    mbr[:len(code)] = code
    mbr[446:462] = (bytes([0x80 if active else 0]) + _chs(PARTITION_START)
                    + bytes([FAT12_PARTITION]) + _chs(PARTITION_START + sectors - 1)
                    + struct.pack("<II", PARTITION_START, sectors))
    mbr[510:] = b"\x55\xaa"
    return mbr


def _cylinders(sectors):
    return -(-(PARTITION_START + sectors) // (HEADS * SECTORS))


def _mtools(*args):
    # The images have no geometry mtools would check against a drive.
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")
    tool = find_command(args[0], MTOOLS_PACKAGE) or args[0]
    done = subprocess.run([tool, *args[1:]], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{args[0]} failed: {done.stdout.decode(errors='replace')}")


def _volume(image):
    return f"{image}@@{PARTITION_START * 512}"


def boot_cylinders():
    return _cylinders(os.path.getsize(freedos.path()) // 512)


def make_boot_disk(path, autoexec, config, root=()):
    """The FreeDOS diskette as the one partition of a hard disk of
    boot_cylinders(), with `autoexec` as its AUTOEXEC.BAT and `config` as its
    CONFIG.SYS. `root`: the names in the diskette's root; an FDCONFIG.SYS
    among them, which the kernel reads instead of CONFIG.SYS (a user's own
    diskette may have one), is given `config` too."""
    with open(freedos.path(), "rb") as f:
        volume = bytearray(f.read())
    struct.pack_into("<HH", volume, BPB_SECTORS_PER_TRACK, SECTORS, HEADS)
    struct.pack_into("<I", volume, BPB_HIDDEN_SECTORS, PARTITION_START)
    volume[BPB_DRIVE_NUMBER] = FIRST_HARD_DISK
    with open(path, "wb") as f:
        f.write(_master_boot_record(MBR_CODE, len(volume) // 512, active=True))
        f.write(bytes((PARTITION_START - 1) * 512))
        f.write(volume)
        f.truncate(boot_cylinders() * HEADS * SECTORS * 512)
    written = [("AUTOEXEC.BAT", autoexec), ("CONFIG.SYS", config)]
    if "FDCONFIG.SYS" in root:
        written.append(("FDCONFIG.SYS", config))
    for name, text in written:
        staged = f"{path}.{name}"
        with open(staged, "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("ascii"))
        _mtools("mcopy", "-o", "-i", _volume(path), staged, f"::{name}")
        os.remove(staged)


def make_data_disk(path, folder):
    """A FAT disk of DATA_CYLINDERS holding the files of `folder`."""
    sectors = DATA_CYLINDERS * HEADS * SECTORS - PARTITION_START
    with open(path, "wb") as f:
        f.write(_master_boot_record(b"", sectors, active=False))
        f.truncate(DATA_CYLINDERS * HEADS * SECTORS * 512)
    _mtools("mformat", "-i", _volume(path), "-T", str(sectors), "-h", str(HEADS), "-s",
            str(SECTORS), "-H", str(PARTITION_START), "-r", "32", "::")
    names = sorted(os.listdir(folder))
    if names:
        _mtools("mcopy", "-s", "-o", "-i", _volume(path),
                *(os.path.join(folder, n) for n in names), "::")


def read_data_disk(path, folder):
    """Copies every file of the data disk, its folders' too, into `folder`."""
    _mtools("mcopy", "-s", "-n", "-o", "-i", _volume(path), "::*", folder)


# Each UART is an isa-serial device at its address, writing what it
# receives to a file of its own. SeaBIOS probes the four standard addresses
# and lists the UARTs it finds there with no gap (the record's
# uarts_in_order); COM1 and COM3 share IRQ 4, COM2 and COM4 IRQ 3, as on a
# PC, and an added card elsewhere takes IRQ 3 too.
UART_IRQS = {0x3F8: 4, 0x2F8: 3, 0x3E8: 4, 0x2E8: 3}
OTHER_UART_IRQ = 3


def uart_file(address):
    return f"uart-{address:03x}.bin"


def _uarts(machine):
    args = []
    for n, address in enumerate(machine.uart_addresses()):
        args += ["-chardev", f"file,id=uart{n},path={uart_file(address)}",
                 "-device", f"isa-serial,iobase={address:#x},"
                 f"irq={UART_IRQS.get(address, OTHER_UART_IRQ)},chardev=uart{n}"]
    return args


def listing_fix(machine):
    """The batch line that takes the unlisted UARTs at standard addresses
    out of SeaBIOS's COM table and count (BDASET: the table it keeps, the
    equipment byte with the count of the listed UARTs), or None."""
    if not set(machine.unlisted_uarts) & set(UART_ADDRESSES):
        return None
    listed = [a for a, present in zip(UART_ADDRESSES, machine.uarts) if present]
    table = listed + [0] * (4 - len(listed))
    return ("BDASET " + " ".join(f"{w:X}" for w in table)
            + f" {EMULATOR.power_on_equipment(len(listed)):X}")


# The floppy controller's writes, as QEMU traces them; the head's travel
# comes from its SEEK and RECALIBRATE commands.
FDC_TRACE = "fdc.trace"
FDC_DATA_REGISTER = 5  # the FIFO, base + 5 (3F5h)
FDC_PARAMETERS = {  # command (low 5 bits) -> parameter bytes that follow it
    0x02: 8, 0x03: 2, 0x04: 1, 0x05: 8, 0x06: 8, 0x07: 1, 0x08: 0, 0x09: 8, 0x0A: 1, 0x0C: 8,
    0x0D: 5, 0x0E: 0, 0x0F: 2, 0x10: 0, 0x11: 8, 0x12: 1, 0x13: 3, 0x14: 0, 0x16: 8, 0x18: 0,
    0x19: 8, 0x1D: 8}
FDC_RECALIBRATE, FDC_SEEK = 0x07, 0x0F
FDC_RELATIVE_SEEK = 0x80  # with SEEK: the cylinder byte is a step count
FDC_SEEK_INWARD = 0x40


def head_travel(trace):
    """The cylinders the head was sent to, in order, each stop once: from
    QEMU's trace of the floppy controller's port writes (fdc_ioport_write
    lines). RECALIBRATE goes to cylinder 0; a relative SEEK steps."""
    data = [int(line.split()[-1], 16) for line in trace.splitlines()
            if " reg " in line and int(line.split(" reg ")[1].split()[0], 16) == FDC_DATA_REGISTER]
    stops, cylinder, i = [], 0, 0
    while i < len(data):
        command = data[i]
        count = FDC_PARAMETERS.get(command & 0x1F, 0)
        parameters = data[i + 1:i + 1 + count]
        i += 1 + count
        if len(parameters) < count:
            break
        if command & 0x1F == FDC_RECALIBRATE:
            cylinder = 0
        elif command & 0x1F == FDC_SEEK:
            if command & FDC_RELATIVE_SEEK:
                step = parameters[1]
                cylinder = max(0, cylinder + step if command & FDC_SEEK_INWARD else
                               cylinder - step)
            else:
                cylinder = parameters[1]
        else:
            continue
        if not stops or stops[-1] != cylinder:
            stops.append(cylinder)
    return tuple(stops)


# QEMU's monitor, on a socket of the session's own: at the time limit it
# saves the text screen (the data area and both text windows) before QEMU
# is told to quit.
MONITOR = "monitor.sock"
BDA_DUMP, VIDEO_DUMP = "bda.bin", "video.bin"
BDA_ADDRESS, VIDEO_ADDRESS, VIDEO_SIZE = 0x400, 0xB0000, 0x10000
MONITOR_WAIT = 5  # seconds for each answer


def _monitor(path, commands):
    """Sends `commands` to QEMU's monitor at `path`, each after its prompt;
    OSError when it does not answer."""
    with socket.socket(socket.AF_UNIX) as monitor:
        monitor.settimeout(MONITOR_WAIT)
        monitor.connect(path)
        for command in commands:
            said = b""
            while not said.endswith(b"(qemu) "):
                chunk = monitor.recv(4096)
                if not chunk:
                    return
                said += chunk
            monitor.sendall(command.encode("ascii") + b"\n")
        # Until QEMU closes it: a monitor closed at once drops what it has
        # not read yet.
        while monitor.recv(4096):
            pass


def last_screen(scratch):
    """The text screen from the monitor's memory dumps, or None."""
    try:
        with open(os.path.join(scratch, BDA_DUMP), "rb") as f:
            bda = f.read()
        with open(os.path.join(scratch, VIDEO_DUMP), "rb") as f:
            video = f.read()
    except OSError:
        return None
    if len(bda) < 0x100 or len(video) < VIDEO_SIZE:
        return None
    # As MEMSAVE saves screens.SCREEN_MEMORY.
    saved = (bda[0x49:0x4C] + bda[0x50:0x52] + bda[0x84:0x85] + video[:0xFA0]
             + video[0x8000:0x8FA0])
    return Screen.from_memory(saved)


def _stop(qemu, scratch):
    """At the time limit: the screen saved through the monitor, then QEMU
    told to quit, or killed (this QEMU alone, by its process id)."""
    try:
        _monitor(os.path.join(scratch, MONITOR),
                 ["stop", f"pmemsave {BDA_ADDRESS:#x} 256 {BDA_DUMP}",
                  f"pmemsave {VIDEO_ADDRESS:#x} {VIDEO_SIZE:#x} {VIDEO_DUMP}", "quit"])
        return qemu.communicate(timeout=MONITOR_WAIT)[0]
    except (OSError, subprocess.TimeoutExpired):
        qemu.kill()
        return qemu.communicate()[0]


def _floppy_drive(machine, floppy):
    drive = machine.floppy_drive
    if drive == 0:
        return []
    device = f"floppy,unit=0,drive-type={FLOPPY_DRIVE_TYPES[drive]}"
    if not floppy:
        return ["-device", device]
    return ["-drive", f"if=none,id=floppy,format=raw,file={floppy}",
            "-device", device + ",drive=floppy"]


def _hard_disk(name, path, unit, cylinders):
    return ["-drive", f"if=none,id={name},format=raw,file={path}",
            "-device", f"ide-hd,drive={name},bus=ide.0,unit={unit},cyls={cylinders},"
            f"heads={HEADS},secs={SECTORS}"]


def command_line(machine, boot, data, floppy, window=False):
    refusal = EMULATOR.refusal(machine, diskette=bool(floppy), window=window)
    if refusal:
        raise NotPossible(refusal)
    # TCG, not KVM: a real-mode DOS exits to the host at every port access,
    # which made KVM about eight times slower here.
    args = [find_command(QEMU, QEMU_PACKAGE) or QEMU, "-machine", "pc", "-accel", "tcg",
            "-nodefaults", "-no-reboot", "-m", "16", "-vga", EMULATOR.video(machine),
            "-boot", "order=c"]
    if not window:
        args += ["-display", "none"]
    if CPUS[machine.cpu]:
        args += ["-cpu", CPUS[machine.cpu]]
    args += _hard_disk("boot", boot, 0, boot_cylinders())
    args += _hard_disk("data", data, 1, DATA_CYLINDERS)
    args += _floppy_drive(machine, floppy)
    args += _uarts(machine)
    args += ["-device", f"isa-debug-exit,iobase={DEBUG_EXIT_PORT:#x},iosize=0x04"]
    args += ["-trace", f"fdc_ioport_write,file={FDC_TRACE}",
             "-monitor", f"unix:{MONITOR},server=on,wait=off"]
    return args


def what_is_missing():
    """One line naming what to install or where the image should be, or None."""
    if find_command(QEMU, QEMU_PACKAGE) is None:
        return (f"{QEMU} is not installed: run tools/install-deps qemu "
                "(Debian package qemu-system-x86, which brings SeaBIOS)")
    for tool in ("mformat", "mcopy"):
        if find_command(tool, MTOOLS_PACKAGE) is None:
            return f"{tool} is not installed: run tools/install-deps build (Debian package mtools)"
    return freedos.missing()


def run(session):
    EMULATOR.check(session)
    missing = what_is_missing()
    if missing:
        raise NotInstalled(missing)
    _, root = freedos.diskette()  # refuses one that cannot boot
    if EXIT_HELPER not in session.files:
        raise ValueError(f"{EXIT_HELPER} is not among the session's files: take the helpers "
                         "through dospc.helpers.helper_files")
    fix = listing_fix(session.machine)
    if fix and f"{fix.split()[0]}.COM" not in session.files:
        raise ValueError(f"unlisted UARTs at standard addresses need {fix.split()[0]}.COM "
                         "among the session's files, to take them out of the COM table")
    with tempfile.TemporaryDirectory(prefix="dosmaint-qemu-") as scratch:
        boot, data = os.path.join(scratch, "boot.img"), os.path.join(scratch, "data.img")
        # A copy of the diskette: QEMU locks its images, and DOS may write to it.
        floppy = session.floppy and os.path.join(scratch, "floppy.img")
        args = command_line(session.machine, boot, data, floppy, session.window)
        if floppy:
            shutil.copyfile(session.floppy, floppy)
        folder = os.path.join(scratch, "files")
        os.makedirs(folder)
        own = dosfiles.stage(folder, session)
        autoexec = AUTOEXEC if not fix else AUTOEXEC.replace(
            f"CALL {dosfiles.BATCH}", f"{fix}\nCALL {dosfiles.BATCH}")
        make_boot_disk(boot, autoexec, CONFIG, root)
        make_data_disk(data, folder)
        limit = None if session.window else session.time_limit or TIME_LIMIT
        session.starting(args)
        qemu = subprocess.Popen(args, cwd=scratch, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        timed_out = False
        try:
            output, _ = qemu.communicate(timeout=limit)
        except subprocess.TimeoutExpired:
            output = _stop(qemu, scratch)
            timed_out = True
        except BaseException:  # Ctrl-C: this QEMU ends with the session
            qemu.kill()
            qemu.wait()
            raise
        console = output.decode(errors="replace")
        ended = how_it_ended(qemu.returncode)
        if timed_out:
            ended = f"stopped at its time limit of {limit} s"
            console += (f"\nQEMU (process {qemu.pid}) did not end within {limit} s and was "
                        "stopped; the files are what DOS had written by then\n")
        elif qemu.returncode != EXIT_STATUS:
            ended += f", not through {EXIT_HELPER}"
            console += f"\nQEMU ended with status {qemu.returncode}, not through {EXIT_HELPER}\n"
        else:
            ended += f", through {EXIT_HELPER}"
        results = os.path.join(scratch, "results")
        os.makedirs(results)
        try:
            read_data_disk(data, results)
        except RuntimeError as e:  # a disk left half-written by a killed QEMU
            console += f"\nthe session's disk could not be read back: {e}\n"
        received = {}
        for address in session.machine.uart_addresses():
            try:
                with open(os.path.join(scratch, uart_file(address)), "rb") as f:
                    received[address] = f.read()
            except OSError:
                received[address] = b""
        try:
            with open(os.path.join(scratch, FDC_TRACE)) as f:
                travel = head_travel(f.read())
        except OSError:
            travel = None
        return Result(dosfiles.read_all(results, leave_out=own), timed_out, console, ended,
                      tuple(args), received, travel,
                      last_screen(scratch) if timed_out else None)


# FreeCOM runs no program from a batch line whose tail reaches 126
# characters: it says "Line too long.  Can not execute command." (measured).
FREECOM_TAIL_MAX = 125
# SeaBIOS on QEMU's PC: no printer or game port at power-on.
EMULATOR = Emulator(
    name="qemu", title="QEMU with SeaBIOS, booting FreeDOS", run=run,
    cpus=tuple(c for c in CPUS if c), default_cpu=None, videos=VIDEO_CARDS,
    default_video=VIDEO_CARDS[0],
    session_drive=SESSION_DRIVE, equipment=0x00, uarts_in_order=True,
    drive_types=(0, *(d for d in FLOPPY_DRIVE_TYPES if d)), drive_for=AUTO_DRIVES,
    reads_across_64k=False, window=True, screenshot=False, unlisted_uarts=True,
    head_travel=True, video_notes={"std": "QEMU's standard VGA"}, tail_max=FREECOM_TAIL_MAX)
