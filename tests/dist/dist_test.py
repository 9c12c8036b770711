"""build/dist/: the floppy images, the manuals as DOS text, the FreeDOS
package, and the programs taken from the images running on DOSBox, and on
QEMU (FreeDOS reading the diskette through a real floppy controller)."""

import argparse
import os
import re
import subprocess
import sys
import zipfile
from concurrent.futures import ThreadPoolExecutor

from dospc import Machine, Run, Session
from dospc.expected import ExpectedScreen, Lines, Transcript
from dospc.helpers import HelperFiles
from dospc.records import BdaDump, ParseRun, RunLines
from dospc.screens import Screen

PROGRAMS = ("UARTSET.COM", "HEADSWP.COM")
MANUALS = ("UARTSET.TXT", "HEADSWP.TXT")
LICENSE = "LICENSE.TXT"  # the tree's LICENSE as DOS text
IMAGES = {"dosmaint-1440k.img": 1474560, "dosmaint-360k.img": 368640}
PACKAGE_FIXED = ["APPINFO/DOSMAINT.LSM", "BIN/HEADSWP.COM", "BIN/UARTSET.COM",
                 "DOC/DOSMAINT/HEADSWP.TXT", "DOC/DOSMAINT/LICENSE.TXT", "DOC/DOSMAINT/UARTSET.TXT"]
# A line of 80 characters makes the cursor wrap before the CRLF, which TYPE
# shows as an extra empty line: 79 is the widest that reads right.
MAX_COLUMNS = 79


def HeadswpLines(*names):
    return Lines(Transcript(*(f"headswp/{name}.txt" for name in names)))


# The program's own lines that each manual must quote, byte for byte.
QUOTED = {
    "UARTSET.TXT": ["Usage: UARTSET [PORT] [ADDRESS]",
                    Lines(Transcript("uartset/invalid_port.txt"))[-1]]
    + [f"You must install COM{n} first!" for n in (1, 2, 3)]
    + ["No Serial Ports installed!", "Runtime error 203 at ssss:oooo.", "^C"],
    "HEADSWP.TXT": HeadswpLines("usage")[:1]
    + HeadswpLines("invalid", "detected", "no_track_count", "tracks_40", "tracks_80")
    + HeadswpLines("full_run_tail")[:-1]
    + ["Specified drive is a fixed disk or a RAM disk"],
}


def Read(path):
    with open(path, "rb") as f:
        return f.read()


def CheckDosText(name, data):
    """A DOS text file: 8.3 name, plain ASCII, CRLF line ends, narrow lines."""
    errors = []
    if not re.fullmatch(r"[A-Z0-9_-]{1,8}\.[A-Z0-9_-]{1,3}", name):
        errors.append(f"{name}: not an 8.3 upper-case name")
    if re.search(rb"[^\r\n\x20-\x7e]", data):
        errors.append(f"{name}: bytes other than printable ASCII, CR and LF")
    if re.search(rb"\r(?!\n)|(?<!\r)\n", data) or not data.endswith(b"\r\n"):
        errors.append(f"{name}: a line end other than CRLF, or no CRLF at the end")
    wide = [n + 1 for n, line in enumerate(data.split(b"\r\n")) if len(line) > MAX_COLUMNS]
    if wide:
        errors.append(f"{name}: lines {wide} are wider than {MAX_COLUMNS} columns")
    return errors


def CheckManuals(args):
    errors = []
    text_dir = os.path.join(args.dist, "text")
    for name in MANUALS + ("DOSMAINT.LSM", LICENSE):
        errors += CheckDosText(name, Read(os.path.join(text_dir, name)))
    for name, quoted in QUOTED.items():
        lines = {line.strip() for line in Read(os.path.join(text_dir, name)).decode().split("\r\n")}
        errors += [f"{name} does not quote {q!r}" for q in quoted if q not in lines]
    lsm = Read(os.path.join(text_dir, "DOSMAINT.LSM")).decode()
    if not re.fullmatch(r"Begin3\r\n(?:[A-Z][\w-]*: .*\r\n(?: {16}.*\r\n)*)+End\r\n", lsm):
        errors.append("DOSMAINT.LSM is not an LSM record (Begin3, Field: value lines, End)")
    for field in ("Title", "Version", "Entered-date", "Description", "Platforms",
                  "Copying-policy"):
        if not re.search(rf"^{field}: +\S", lsm, re.M):
            errors.append(f"DOSMAINT.LSM has no {field}")
    license_text = Read(os.path.join(args.root, "LICENSE"))
    if Read(os.path.join(text_dir, LICENSE)) != license_text.replace(b"\n", b"\r\n"):
        errors.append(f"{LICENSE} is not the tree's LICENSE with CRLF line ends")
    # The policy names the licence whose text LICENSE holds ("MIT License").
    policy = re.search(r"^Copying-policy: +(.*?)\r$", lsm, re.M)
    if policy and not license_text.startswith(f"{policy.group(1)} License\n".encode()):
        errors.append(f"Copying-policy {policy.group(1)!r} does not name the licence in LICENSE")
    return errors


def Expected(args):
    """{DOS name: bytes} that the images and the package must hold."""
    files = {name: Read(os.path.join(args.dos, name)) for name in PROGRAMS}
    files.update({name: Read(os.path.join(args.dist, "text", name)) for name in MANUALS + (LICENSE,)})
    return files


def CheckImages(args):
    errors, expected = [], Expected(args)
    for image, size in IMAGES.items():
        path = os.path.join(args.dist, image)
        if os.path.getsize(path) != size:
            errors.append(f"{image}: {os.path.getsize(path)} bytes, expected {size}")
        listing = subprocess.run(["mdir", "-b", "-i", path, "::"], capture_output=True,
                                 text=True, check=True).stdout.split()
        if sorted(listing) != sorted(f"::/{name}" for name in expected):
            errors.append(f"{image} lists {listing}")
            continue
        for name, data in expected.items():
            got = subprocess.run(["mtype", "-i", path, f"::/{name}"], capture_output=True,
                                 check=True).stdout
            if got != data:
                errors.append(f"{image}: {name} differs from the build's")
    return errors


def CheckPackage(args):
    errors = []
    with zipfile.ZipFile(os.path.join(args.dist, "dosmaint.zip")) as package:
        files = sorted(n for n in package.namelist() if not n.endswith("/"))
        with open(os.path.join(args.dist, "sources.txt")) as f:
            sources = [line for line in f.read().split("\n")
                       if line and os.path.exists(os.path.join(args.root, line))]
        expected = sorted(PACKAGE_FIXED + [f"SOURCE/DOSMAINT/{s}" for s in sources])
        if files != expected:
            extra, missing = sorted(set(files) - set(expected)), sorted(set(expected) - set(files))
            errors.append(f"package layout: extra {extra[:10]}, missing {missing[:10]}")
        if not any(s == "tools/dosrun" for s in sources) or "dist/UARTSET.TXT" not in sources:
            errors.append("the source list lacks the tree's own files")
        contents = Expected(args)
        contents["DOSMAINT.LSM"] = Read(os.path.join(args.dist, "text", "DOSMAINT.LSM"))
        for member in PACKAGE_FIXED:
            if member in files and package.read(member) != contents[os.path.basename(member)]:
                errors.append(f"package: {member} differs from the build's")
        for source in sources[:: max(1, len(sources) // 8)]:  # a sample, whole files
            member = f"SOURCE/DOSMAINT/{source}"
            if member in files and package.read(member) != Read(os.path.join(args.root, source)):
                errors.append(f"package: {member} differs from the tree's")
    return errors


def RunFromImage(image, helpers, emulator="dosbox"):
    """Runs both programs from the image in drive A: and returns the
    session's result."""
    session = Session(Machine(emulator),
                      HelperFiles(helpers, "RUNPROG", "SCRDUMP", "VIDSET", "BDADUMP"), floppy=image)
    session.Add("VIDSET 3 0 0", "BDADUMP > B.TXT", *RunLines("A:\\UARTSET", "", "U.TXT"),
                "SCRDUMP > S.TXT", *RunLines("A:\\HEADSWP", "/NOH", "H.TXT"),
                "TYPE A:\\HEADSWP.TXT > T.TXT")
    return Run(session)


def CheckDosBox(args, emulator="dosbox"):
    errors = []
    images = [os.path.join(args.dist, image) for image in IMAGES]
    with ThreadPoolExecutor(len(images)) as pool:
        runs = list(pool.map(lambda image: RunFromImage(image, args.helpers, emulator), images))
    manual = Read(os.path.join(args.dist, "text", "HEADSWP.TXT"))
    for image, result in zip(IMAGES, runs):
        try:
            missing = result.Missing("B.TXT", "S.TXT", "T.TXT")
            if missing:
                raise ValueError(missing)
            uartset, headswp = ParseRun(result.files, "U.TXT"), ParseRun(result.files, "H.TXT")
        except ValueError as e:
            errors.append(f"{image}: {e}")
            continue
        files = result.files
        if BdaDump.Parse(files["B.TXT"]).table != (0x3F8, 0x2F8, 0, 0):
            errors.append(f"{image}: {emulator} did not start with two serial ports")
        if (uartset.stdout, uartset.exit_code) != (b"", 0):
            errors.append(f"{image}: UARTSET with no parameters: {uartset}")
        errors += [f"{image}: UARTSET's screen: {e}" for e in Screen.Parse(
            files["S.TXT"]).Differences(ExpectedScreen("uartset/usage.txt", 3))]
        if (headswp.stdout, headswp.exit_code) != (Transcript("headswp/usage.txt"), 1):
            errors.append(f"{image}: HEADSWP /NOH: {headswp}")
        if files["T.TXT"] != manual:
            errors.append(f"{image}: TYPE A:\\HEADSWP.TXT shows other bytes than the manual")
    return errors


CHECKS = {"manuals": CheckManuals, "images": CheckImages, "package": CheckPackage,
          "dosbox": CheckDosBox, "qemu": lambda args: CheckDosBox(args, "qemu")}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dist", required=True, help="build/dist")
    parser.add_argument("--dos", required=True, help="build/dos, the programs")
    parser.add_argument("--helpers", required=True, help="the DOS test helpers")
    parser.add_argument("--root", required=True, help="the source tree")
    parser.add_argument("--check", required=True, choices=sorted(CHECKS))
    args = parser.parse_args()
    errors = CHECKS[args.check](args)
    for error in errors:
        print("    " + error.replace("\n", "\n    "))
    print(f"[{'  OK  ' if not errors else 'FAILED'}] Dist.{args.check}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
