"""Files between the host and an emulated PC's drive."""

import os
import shutil


def put(folder, dos_name, source):
    """Writes `source` (a host path or bytes) as folder/dos_name; a DOS
    name may hold a folder (DIR\\NAME), made where missing."""
    target = os.path.join(folder, *dos_name.split("\\"))
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if isinstance(source, (bytes, bytearray)):
        with open(target, "wb") as f:
            f.write(source)
    else:
        shutil.copyfile(source, target)


def put_all(folder, files):
    for dos_name, source in files.items():
        put(folder, dos_name, source)


def batch(lines):
    """A batch file: echo off, CR LF line ends, in code page 437 (a line's
    characters reach DOS as their bytes there)."""
    return ("@ECHO OFF\r\n" + "".join(line + "\r\n" for line in lines)).encode("cp437")


def read_all(folder, leave_out=(), within=""):
    """{UPPER-CASE NAME: bytes} of the folder's files, those of its folders
    as DIR\\NAME, without the ones the session put there itself."""
    files = {}
    for name in os.listdir(folder):
        path, dos_name = os.path.join(folder, name), within + name.upper()
        if os.path.isdir(path):
            files.update(read_all(path, leave_out, dos_name + "\\"))
        elif os.path.isfile(path) and dos_name not in leave_out:
            with open(path, "rb") as f:
                files[dos_name] = f.read()
    return files


BATCH = "RUN.BAT"
FLOPPY = "FLOPPY.IMG"
# DOSBox's own command for a diskette image on drive C:, made drive A:.
MOUNT_FLOPPY = f"IMGMOUNT A C:\\{FLOPPY} -t floppy > NUL"


def stage(folder, session, *, first=(), last=(), mount_floppy=False):
    """Puts the session's files into `folder` with its batch, BATCH: the
    lines `first`, the session's own, then `last`. With `mount_floppy` the
    diskette image goes there too, as FLOPPY, and the batch mounts it first.
    Returns the names that are the session's own, for read_all to leave out."""
    own, lines = {*session.files, BATCH}, list(session.lines)
    if mount_floppy and session.floppy:
        put(folder, FLOPPY, session.floppy)
        lines.insert(0, MOUNT_FLOPPY)
        own.add(FLOPPY)
    put_all(folder, session.files)
    put(folder, BATCH, batch([*first, *lines, *last]))
    return own
