"""build/dist/: the floppy images, the manuals as DOS text, the FreeDOS
package, and the programs taken from the images running on DOSBox."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TESTS, "dos"))
sys.path.insert(0, os.path.join(TESTS, "dos", "headswp"))
import headswp_dos_test as headswp  # noqa: E402
import uartset_dos_test as uartset  # noqa: E402
from dosbox_session import BdaDump, Machine, Screen, Session  # noqa: E402

PROGRAMS = ("UARTSET.COM", "HEADSWP.COM")
MANUALS = ("UARTSET.TXT", "HEADSWP.TXT")
IMAGES = {"dosmaint-1440k.img": 1474560, "dosmaint-360k.img": 368640}
PACKAGE_FIXED = ["APPINFO/DOSMAINT.LSM", "BIN/HEADSWP.COM", "BIN/UARTSET.COM",
                 "DOC/DOSMAINT/HEADSWP.TXT", "DOC/DOSMAINT/UARTSET.TXT"]
# A line of 80 characters makes the cursor wrap before the CRLF, which TYPE
# shows as an extra empty line: 79 is the widest that reads right.
MAX_COLUMNS = 79


def Lines(*texts):
    """The non-empty lines of the texts, without blanks and bells around them."""
    lines = "".join(texts).replace("\r", "").split("\n")
    return [line.strip(" \a") for line in lines if line.strip(" \a")]


# The program's own lines that each manual must quote, byte for byte.
QUOTED = {
    "UARTSET.TXT": ["Usage: UARTSET [PORT] [ADDRESS]", Lines(uartset.INVALID_PORT)[-1]]
    + [f"You must install COM{n} first!" for n in (1, 2, 3)]
    + ["No Serial Ports installed!", "Runtime error 203 at ssss:oooo.", "^C"],
    "HEADSWP.TXT": Lines(headswp.USAGE)[:1]
    + Lines(headswp.INVALID, headswp.DETECTED, headswp.NO_TRACK_COUNT, headswp.TRACKS_40,
            headswp.TRACKS_80, headswp.INSERT, headswp.PROMPT, headswp.REMOVE)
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
    for name in MANUALS + ("DOSMAINT.LSM",):
        errors += CheckDosText(name, Read(os.path.join(text_dir, name)))
    for name, quoted in QUOTED.items():
        lines = {line.strip() for line in Read(os.path.join(text_dir, name)).decode().split("\r\n")}
        errors += [f"{name} does not quote {q!r}" for q in quoted if q not in lines]
    lsm = Read(os.path.join(text_dir, "DOSMAINT.LSM")).decode()
    if not re.fullmatch(r"Begin3\r\n(?:[A-Z][\w-]*: .*\r\n(?: {16}.*\r\n)*)+End\r\n", lsm):
        errors.append("DOSMAINT.LSM is not an LSM record (Begin3, Field: value lines, End)")
    for field in ("Title", "Version", "Entered-date", "Description", "Platforms"):
        if not re.search(rf"^{field}: +\S", lsm, re.M):
            errors.append(f"DOSMAINT.LSM has no {field}")
    return errors


def Expected(args):
    """{DOS name: bytes} that the images and the package must hold."""
    files = {name: Read(os.path.join(args.dos, name)) for name in PROGRAMS}
    files.update({name: Read(os.path.join(args.dist, "text", name)) for name in MANUALS})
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
    package = os.path.join(args.dist, "dosmaint.zip")
    names = subprocess.run(["unzip", "-Z1", package], capture_output=True, text=True,
                           check=True).stdout.split("\n")
    files = sorted(n for n in names if n and not n.endswith("/"))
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
        got = subprocess.run(["unzip", "-p", package, member], capture_output=True,
                             check=True).stdout
        if got != contents[os.path.basename(member)]:
            errors.append(f"package: {member} differs from the build's")
    for source in sources[:: max(1, len(sources) // 8)]:  # a sample, whole files
        got = subprocess.run(["unzip", "-p", package, f"SOURCE/DOSMAINT/{source}"],
                             capture_output=True, check=True).stdout
        if got != Read(os.path.join(args.root, source)):
            errors.append(f"package: SOURCE/DOSMAINT/{source} differs from the tree's")
    return errors


def RunFromImage(image, helpers):
    """Runs both programs from the image mounted as drive A: and returns
    the session's files."""
    programs = {"IMAGE.IMG": image}
    for helper in ("RUNPROG", "SCRDUMP", "VIDSET", "BDADUMP"):
        programs[f"{helper}.COM"] = os.path.join(helpers, f"{helper}.COM")
    session = Session(Machine(), programs)
    session.Add("IMGMOUNT A C:\\IMAGE.IMG -t floppy > NUL", "VIDSET 3 0 0",
                "BDADUMP > B.TXT", "RUNPROG A:\\UARTSET.COM > U.TXT", "SCRDUMP > S.TXT",
                "RUNPROG A:\\HEADSWP.COM /NOH > H.TXT", "TYPE A:\\HEADSWP.TXT > T.TXT")
    return session.Run()


def CheckDosBox(args):
    errors = []
    images = [os.path.join(args.dist, image) for image in IMAGES]
    with ThreadPoolExecutor(len(images)) as pool:
        runs = list(pool.map(lambda image: RunFromImage(image, args.helpers), images))
    manual = Read(os.path.join(args.dist, "text", "HEADSWP.TXT"))
    for image, files in zip(IMAGES, runs):
        if not all(f in files for f in ("B.TXT", "U.TXT", "S.TXT", "H.TXT", "T.TXT")):
            errors.append(f"{image}: the session did not finish ({sorted(files)})")
            continue
        if BdaDump.Parse(files["B.TXT"]).table != uartset.TWO_PORTS[0]:
            errors.append(f"{image}: DOSBox did not start with two serial ports")
        if files["U.TXT"] != b"EXIT 00\r\n":
            errors.append(f"{image}: UARTSET with no parameters: {files['U.TXT']!r}")
        screen, expected = Screen.Parse(files["S.TXT"]), Screen.Blank(3, 80, 25)
        expected.Put(uartset.USAGE, 0x07)
        if (screen.Text(), screen.cursor) != (expected.Text(), expected.cursor):
            errors.append(f"{image}: UARTSET screen\n{screen.Text()}expected\n{expected.Text()}")
        if files["H.TXT"] != (headswp.USAGE + "EXIT 01\r\n").encode():
            errors.append(f"{image}: HEADSWP /NOH: {files['H.TXT']!r}")
        if files["T.TXT"] != manual:
            errors.append(f"{image}: TYPE A:\\HEADSWP.TXT shows other bytes than the manual")
    return errors


CHECKS = {"manuals": CheckManuals, "images": CheckImages, "package": CheckPackage,
          "dosbox": CheckDosBox}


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
