"""build/dist/: the floppy images, the manuals as DOS text, the FreeDOS
package, the checksums of the downloads, that nothing shipped holds what
came from elsewhere, and the programs taken from the images running on
DOSBox, and on QEMU (FreeDOS reading the diskette through a real floppy
controller)."""

import argparse
import hashlib
import io
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile
from concurrent.futures import ThreadPoolExecutor

from dospc import Machine, run, Session
from support.expected import expected_screen, lines, transcript
from dospc.helpers import helper_files
from dospc.records import BdaDump, parse_run, run_lines
from dospc.screens import Screen

PROGRAMS = ("UARTSET.COM", "HEADSWP.COM")
MANUALS = ("UARTSET.TXT", "HEADSWP.TXT")
LICENSE = "LICENSE.TXT"  # the tree's LICENSE as DOS text
DESCRIPTION = "FILE_ID.DIZ"  # what download sites show of the package
CHECKSUMS = "SHA256.TXT"  # the sums of what the web page offers, there and in build/dist
# The standard layout of each drive size's diskette, as DOS's FORMAT makes
# it: sectors per cluster, root entries, media byte, sectors per FAT,
# sectors per track; two FATs, two heads, one reserved sector.
IMAGES = {
    "dosmaint-360k.img": (360, 2, 112, 0xFD, 2, 9),
    "dosmaint-720k.img": (720, 2, 112, 0xF9, 3, 9),
    "dosmaint-1200k.img": (1200, 1, 224, 0xF9, 7, 15),
    "dosmaint-1440k.img": (1440, 1, 224, 0xF0, 9, 18),
}
SOURCES = "SOURCE/DOSMAINT/SOURCES.ZIP"
SOURCES_FOLDER = "dosmaint"  # where SOURCES.ZIP unpacks the tree
# Only folders, as a FreeDOS package installs into the DOS directory itself.
PACKAGE = ["APPINFO/DOSMAINT.LSM", "BIN/HEADSWP.COM", "BIN/UARTSET.COM",
           "DOC/DOSMAINT/FILE_ID.DIZ", "DOC/DOSMAINT/HEADSWP.TXT", "DOC/DOSMAINT/LICENSE.TXT",
           "DOC/DOSMAINT/UARTSET.TXT", SOURCES]
# A line of 80 characters makes the cursor wrap before the CRLF, which TYPE
# shows as an extra empty line: 79 is the widest that reads right.
MAX_COLUMNS = 79
# FILE_ID.DIZ as download sites and BBS lists take it.
DIZ_LINES, DIZ_COLUMNS = 10, 45
# Every field of a FreeDOS LSM that the project fills: Original-site and
# Alternate-site are left out, as there is no other site than the first.
LSM_FIELDS = ("Title", "Version", "Entered-date", "Description", "Summary", "Keywords",
              "Author", "Maintained-by", "Primary-site", "Platforms", "Copying-policy")
DOS_NAME = r"[A-Z0-9_-]{1,8}(?:\.[A-Z0-9_-]{1,3})?"


def headswp_lines(*names):
    return lines(transcript(*(f"headswp/{name}.txt" for name in names)))


# The program's own lines that each manual must quote, byte for byte.
QUOTED = {
    "UARTSET.TXT": ["Usage: UARTSET [PORT] [ADDRESS]",
                    lines(transcript("uartset/invalid_port.txt"))[-1]]
    + [f"You must install COM{n} first!" for n in (1, 2, 3)]
    + ["No Serial Ports installed!", "Runtime error 203 at ssss:oooo.", "^C"],
    "HEADSWP.TXT": headswp_lines("usage")[:1]
    + headswp_lines("invalid", "detected", "no_track_count", "tracks_40", "tracks_80")
    + headswp_lines("full_run_tail")[:-1]
    + ["Specified drive is a fixed disk or a RAM disk"],
}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def banner_versions():
    """{program: version} as each program's banner gives it."""
    versions = {}
    for program in ("uartset", "headswp"):
        banner = transcript(f"{program}/banner.txt").decode("ascii")
        versions[program.upper()] = re.search(r" Version (\d+\.\d+),", banner).group(1)
    return versions


def check_versions(name, text):
    """Every "UARTSET n.nn" and "HEADSWP n.nn" in a text names the banner's version."""
    errors = []
    for program, version in banner_versions().items():
        for named in re.findall(rf"\b{program} (\d+\.\d+)\b", text):
            if named != version:
                errors.append(f"{name} says {program} {named}, the banner {version}")
    return errors


def check_dos_text(name, data):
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


def lsm_fields(lsm):
    """{field: value} of an LSM record, continuation lines joined by blanks."""
    fields, field = {}, None
    for line in lsm.split("\r\n"):
        if line.startswith(" ") and field:
            fields[field] += " " + line.strip()
        elif ":" in line:
            field, value = line.split(":", 1)
            fields[field] = value.strip()
    return fields


def check_description(data):
    """FILE_ID.DIZ: at most 10 lines of at most 45 characters."""
    errors = []
    lines = data.split(b"\r\n")[:-1]
    if not 1 <= len(lines) <= DIZ_LINES:
        errors.append(f"{DESCRIPTION} has {len(lines)} lines, at most {DIZ_LINES} fit")
    wide = [n + 1 for n, line in enumerate(lines) if len(line) > DIZ_COLUMNS]
    if wide:
        errors.append(f"{DESCRIPTION}: lines {wide} are wider than {DIZ_COLUMNS} characters")
    return errors


def sources_said(carrier, data, holds_sources, dist):
    """What FILE_ID.DIZ on `carrier` says of the sources, true of it: that
    they are included only where it holds them, else which download of
    `dist` does (one that holds them)."""
    text = " ".join(data.decode("ascii", errors="replace").split())
    included = re.search(r"sources (?:are )?included", text, re.I)
    elsewhere = re.search(r"sources are in [^.]*?\b([\w-]+\.zip)\b", text, re.I)
    if included and not holds_sources:
        return [f"{carrier}: {DESCRIPTION} says {included.group(0)!r}, but it holds none"]
    if included or (elsewhere and holds_sources):
        return []
    if not elsewhere:
        return [f"{carrier}: {DESCRIPTION} does not say where the sources are"]
    named = os.path.join(dist, elsewhere.group(1))
    if not os.path.isfile(named) or not zipfile.is_zipfile(named):
        return [f"{carrier}: {DESCRIPTION} names {elsewhere.group(1)}, no download of the build"]
    with zipfile.ZipFile(named) as package:
        if SOURCES not in package.namelist():
            return [f"{carrier}: {DESCRIPTION} names {elsewhere.group(1)}, which holds no "
                    "sources"]
    return []


def check_manuals(args):
    errors = []
    text_dir = os.path.join(args.stage, "text")
    for name in MANUALS + ("DOSMAINT.LSM", LICENSE, DESCRIPTION):
        data = read(os.path.join(text_dir, name))
        errors += check_dos_text(name, data)
        errors += check_versions(name, data.decode("ascii", errors="replace"))
    errors += check_description(read(os.path.join(text_dir, DESCRIPTION)))
    for name, quoted in QUOTED.items():
        lines = {line.strip() for line in read(os.path.join(text_dir, name)).decode().split("\r\n")}
        errors += [f"{name} does not quote {q!r}" for q in quoted if q not in lines]
    lsm = read(os.path.join(text_dir, "DOSMAINT.LSM")).decode()
    if not re.fullmatch(r"Begin3\r\n(?:[A-Z][\w-]*: .*\r\n(?: {16}.*\r\n)*)+End\r\n", lsm):
        errors.append("DOSMAINT.LSM is not an LSM record (Begin3, Field: value lines, End)")
    fields = lsm_fields(lsm)
    errors += [f"DOSMAINT.LSM has no {field}" for field in LSM_FIELDS if not fields.get(field)]
    # The package has the version of its newest program, and says each one's.
    versions = banner_versions()
    newest = max(versions.values(), key=lambda v: tuple(map(int, v.split("."))))
    if fields.get("Version") != newest:
        errors.append(f"DOSMAINT.LSM: Version {fields.get('Version')!r}, the newest program's "
                      f"is {newest}")
    # Download sites list FILE_ID.DIZ's first line as the package's name and
    # version: they are the LSM's.
    heading = read(os.path.join(text_dir, DESCRIPTION)).decode("ascii", errors="replace")
    heading = heading.split("\r\n", 1)[0]
    named = f"{fields.get('Title')} {fields.get('Version')}: "
    if not heading.startswith(named):
        errors.append(f"{DESCRIPTION}'s first line {heading!r} does not begin with the LSM's "
                      f"title and version, {named!r}")
    for name in (DESCRIPTION, "DOSMAINT.LSM"):
        text = read(os.path.join(text_dir, name)).decode("ascii", errors="replace")
        errors += [f"{name} does not say {p} {v}" for p, v in versions.items()
                   if not re.search(rf"\b{p} {re.escape(v)}\b", " ".join(text.split()))]
    # The project is the author, no person.
    for field in ("Author", "Maintained-by"):
        if fields.get(field) != "the dosmaint project":
            errors.append(f"DOSMAINT.LSM: {field} {fields.get(field)!r}, not the dosmaint project")
    if not re.fullmatch(r"\d{4}-\d\d-\d\d", fields.get("Entered-date", "")):
        errors.append(f"DOSMAINT.LSM: Entered-date {fields.get('Entered-date')!r} "
                      "is not YYYY-MM-DD")
    license_text = read(os.path.join(args.root, "LICENSE"))
    if read(os.path.join(text_dir, LICENSE)) != license_text.replace(b"\n", b"\r\n"):
        errors.append(f"{LICENSE} is not the tree's LICENSE with CRLF line ends")
    # The policy names the licence whose text LICENSE holds ("MIT License").
    policy = re.search(r"^Copying-policy: +(.*?)\r$", lsm, re.M)
    if policy and not license_text.startswith(f"{policy.group(1)} License\n".encode()):
        errors.append(f"Copying-policy {policy.group(1)!r} does not name the licence in LICENSE")
    return errors


def expected_files(args):
    """{DOS name: bytes} that the images and the package must hold."""
    files = {name: read(os.path.join(args.dos, name)) for name in PROGRAMS}
    files.update({name: read(os.path.join(args.stage, "text", name))
                  for name in MANUALS + (LICENSE, DESCRIPTION)})
    return files


def mtools(*command):
    # The images have no drive of mtools' own whose geometry it would check.
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    return subprocess.run(command, capture_output=True, check=True, env=env).stdout


def image_files(path):
    """{name: bytes} of every file on a FAT image, folders as NAME/NAME."""
    with tempfile.TemporaryDirectory(prefix="dosmaint-image-") as folder:
        mtools("mcopy", "-s", "-n", "-i", path, "::*", folder)
        files = {}
        for parent, _, names in os.walk(folder):
            for name in names:
                full = os.path.join(parent, name)
                files[os.path.relpath(full, folder).upper()] = read(full)
        return files


def boot_sector_differences(image, sector, layout):
    """What differs from the standard layout of a data diskette of the size,
    or []. The BIOS boots the sector: it must be marked bootable, and DOS
    takes the disk's geometry from its parameter block."""
    kb, cluster, root, media, fat, track = layout
    # Offsets 11 to 29: bytes per sector, sectors per cluster, reserved
    # sectors, FATs, root entries, sectors, media byte, sectors per FAT,
    # sectors per track, heads.
    got = struct.unpack_from("<HBHBHHBHHH", sector, 11)
    want = (512, cluster, 1, 2, root, kb * 2, media, fat, track, 2)
    errors = []
    if got != want:
        errors.append(f"{image}: parameter block {got}, the standard {want}")
    if sector[510:512] != b"\x55\xaa" or sector[0] not in (0xEB, 0xE9):
        errors.append(f"{image}: the boot sector has no jump or no 55AAh signature")
    if sector[36] != 0:  # drive number: the first floppy drive
        errors.append(f"{image}: the boot sector names drive {sector[36]:02X}h")
    return errors


def check_images(args):
    errors, expected = [], expected_files(args)
    for image, layout in IMAGES.items():
        path = os.path.join(args.dist, image)
        data = read(path)
        if len(data) != layout[0] * 1024:
            errors.append(f"{image}: {len(data)} bytes, expected {layout[0] * 1024}")
            continue
        errors += boot_sector_differences(image, data[:512], layout)
        files = image_files(path)
        if sorted(files) != sorted(expected):
            errors.append(f"{image} holds {sorted(files)}, expected {sorted(expected)}")
        for name, content in expected.items():
            if name in files and files[name] != content:
                errors.append(f"{image}: {name} differs from the build's")
        if DESCRIPTION in files:
            holds = any(name.endswith(os.path.basename(SOURCES)) for name in files)
            errors += sources_said(image, files[DESCRIPTION], holds, args.dist)
    return errors


def tree_sources(args):
    """What the package's sources must be: every file of the tree that git
    tracks (or, outside a git checkout, the build's list) and that is
    there."""
    if os.path.exists(os.path.join(args.root, ".git")):
        listing = subprocess.run(["git", "-C", args.root, "ls-files"], capture_output=True,
                                 text=True, check=True).stdout
    else:
        with open(os.path.join(args.stage, "sources.txt")) as f:
            listing = f.read()
    return sorted(s for s in listing.split("\n")
                  if s and os.path.isfile(os.path.join(args.root, s)))


def check_package(args):
    errors = []
    with zipfile.ZipFile(os.path.join(args.dist, "dosmaint.zip")) as package:
        names = package.namelist()
        files = sorted(n for n in names if not n.endswith("/"))
        if files != sorted(PACKAGE):
            errors.append(f"package holds {files}, expected {sorted(PACKAGE)}")
        not_dos = [n for n in names if not all(re.fullmatch(DOS_NAME, part)
                                               for part in n.rstrip("/").split("/"))]
        if not_dos:
            errors.append(f"package: names that are not 8.3: {not_dos}")
        contents = expected_files(args)
        contents["DOSMAINT.LSM"] = read(os.path.join(args.stage, "text", "DOSMAINT.LSM"))
        for member in PACKAGE:
            if member in files and member != SOURCES:
                if package.read(member) != contents[os.path.basename(member)]:
                    errors.append(f"package: {member} differs from the build's")
                if not member.endswith(".COM"):
                    errors += [f"package: {e}" for e in check_dos_text(
                        os.path.basename(member), package.read(member))]
        description = f"DOC/DOSMAINT/{DESCRIPTION}"
        if description in files:
            errors += sources_said("dosmaint.zip", package.read(description), SOURCES in files,
                                   args.dist)
        if SOURCES not in files:
            return errors
        sources_zip = package.read(SOURCES)
    sources = tree_sources(args)
    if "tools/dosrun" not in sources or "dist/UARTSET.TXT" not in sources:
        errors.append("the tree's own files are not among the sources")
    # All in one folder, so that they unpack into a folder of their own.
    sources = [f"{SOURCES_FOLDER}/{s}" for s in sources]
    with zipfile.ZipFile(io.BytesIO(sources_zip)) as zipped:
        held = sorted(n for n in zipped.namelist() if not n.endswith("/"))
        if held != sources:
            extra, missing = sorted(set(held) - set(sources)), sorted(set(sources) - set(held))
            errors.append(f"{SOURCES}: extra {extra[:10]}, missing {missing[:10]}")
        for source in sources:  # whole files, with their own line ends
            if source in held and zipped.read(source) != read(
                    os.path.join(args.root, source.split("/", 1)[1])):
                errors.append(f"{SOURCES}: {source} differs from the tree's")
        # Unzipped on Unix, the scripts must still run.
        dosrun = f"{SOURCES_FOLDER}/tools/dosrun"
        mode = zipped.getinfo(dosrun).external_attr >> 16 if dosrun in held else 0
        if not mode & 0o100:
            errors.append(f"{SOURCES}: tools/dosrun is not executable")
    return errors


def shipped(args):
    """{where: bytes} of everything the build ships, and of every file
    inside each image and zip of it."""
    shipped = {}

    def add(where, data):
        shipped[where] = data
        if data[:4] == b"PK\x03\x04":
            with zipfile.ZipFile(io.BytesIO(data)) as zipped:
                for name in zipped.namelist():
                    if not name.endswith("/"):
                        add(f"{where}:{name}", zipped.read(name))

    for image in IMAGES:
        path = os.path.join(args.dist, image)
        add(image, read(path))
        for name, data in image_files(path).items():
            add(f"{image}:{name}", data)
    add("dosmaint.zip", read(os.path.join(args.dist, "dosmaint.zip")))
    web = os.path.join(args.dist, "web")
    for parent, _, names in os.walk(web):
        for name in names:
            full = os.path.join(parent, name)
            add(os.path.relpath(full, args.dist), read(full))
    return shipped


# Beside the checkout, as CI and every developer have it: the FreeDOS
# diskette that the QEMU sessions boot, and a README that gives the sums of
# its files. Read in place.
SHARED_FREEDOS = os.path.join("..", "shared", "freedos")
# The licence text there is left out of what is looked for: the web page
# ships the same GPL text for its player.
LICENCES = ("COPYING",)
# The disk images that the build makes: the downloads (in build/dist and
# the page's folder) and the player's empty diskette in the page's bundle.
BUILT_IMAGES = set(IMAGES) | {"FLOPPY.IMG"}


def foreign_files(args):
    """({sha256: what}, [(boot sector, what)], folder): what came from
    elsewhere, to look for: the FreeDOS diskette beside the checkout and
    its files, by their own sums and by those that its README gives (a row
    "| `NAME` | ... | `SHA256` |"), so that they are found without the
    diskette too."""
    folder = os.path.normpath(os.path.join(args.root, SHARED_FREEDOS))
    files, sectors = {}, []
    readme = os.path.join(folder, "README.md")
    if os.path.isfile(readme):
        with open(readme) as f:
            rows = re.findall(r"^\| `([^`]+)` \|.*\| `([0-9a-f]{64})` \|$", f.read(), re.M)
        files.update({digest: f"{name} (by {readme})" for name, digest in rows
                      if name not in LICENCES})
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else ():
        full = os.path.join(folder, name)
        if not name.endswith(".img"):
            continue
        data = read(full)
        sectors.append((data[:512], full))
        files[hashlib.sha256(data).hexdigest()] = full
        files.update({hashlib.sha256(content).hexdigest(): f"{full}:{inner}"
                      for inner, content in image_files(full).items()})
    return files, sectors, folder


def is_disk_image(data):
    """A FAT volume of at least a 160 KB diskette's size: a jump, 512-byte
    sectors and the 55AAh signature."""
    return (len(data) >= 512 * 320 and data[0] in (0xEB, 0xE9) and data[510:512] == b"\x55\xaa"
            and data[11:13] == b"\x00\x02")


def check_shipped(args):
    """Nothing the project ships holds what came from elsewhere: no disk
    image but those the build makes (none in the sources), nothing under a
    third_party/ folder, and not the FreeDOS diskette that the tests boot,
    nor its files: not the images, not the package, not its sources, not
    the web page."""
    foreign, sectors, folder = foreign_files(args)
    if not foreign:
        print(f"    (no FreeDOS diskette nor its README in {folder}: looked for disk images "
              "alone)")
    errors = []
    for where, data in sorted(shipped(args).items()):
        what = foreign.get(hashlib.sha256(data).hexdigest())
        if what:
            errors.append(f"{where} is {what}")
        errors += [f"{where} holds the boot sector of {image}"
                   for sector, image in sectors if sector in data]
        name = os.path.basename(where.rsplit(":", 1)[-1])
        if is_disk_image(data) and (SOURCES in where or name not in BUILT_IMAGES):
            errors.append(f"{where} is a disk image that the build did not make")
        if "third_party/" in where:
            errors.append(f"{where} is under third_party/")
    return errors


def page_downloads(args):
    """The files the web page offers for download, in its order."""
    with open(os.path.join(args.root, "dist", "web", "index.html")) as f:
        return re.findall(r'<a href="([^"/]+)" download>', f.read())


def check_checksums(args):
    """CHECKSUMS, in build/dist and in the page's folder: sha256sum's lines,
    one for each file the page offers (but itself), whose sums are those of
    the files beside it; and sha256sum -c agrees."""
    errors = []
    offered = page_downloads(args)
    if CHECKSUMS not in offered:
        errors.append(f"the web page offers {offered}, not {CHECKSUMS}")
    offered = [name for name in offered if name != CHECKSUMS]
    folders = [args.dist]
    if os.path.isdir(os.path.join(args.dist, "web")):  # unless built without the page
        folders.append(os.path.join(args.dist, "web"))
    for folder in folders:
        where = os.path.relpath(os.path.join(folder, CHECKSUMS), os.path.dirname(args.dist))
        if not os.path.isfile(os.path.join(folder, CHECKSUMS)):
            errors.append(f"no {where}")
            continue
        data = read(os.path.join(folder, CHECKSUMS))
        errors += [e for e in check_dos_text(CHECKSUMS, data) if "columns" not in e]
        lines = data.decode("ascii", errors="replace").split("\r\n")[:-1]
        listed = [re.fullmatch(r"([0-9a-f]{64})  (\S+)", line) for line in lines]
        if not all(listed):
            errors.append(f"{where}: lines not of the form '<sha256>  <name>': {lines}")
            continue
        names = [m.group(2) for m in listed]
        if names != offered:
            errors.append(f"{where} lists {names}, the page offers {offered}")
        for m in listed:
            path = os.path.join(folder, m.group(2))
            if os.path.isfile(path) and hashlib.sha256(read(path)).hexdigest() != m.group(1):
                errors.append(f"{where}: the sum of {m.group(2)} is not the file's beside it")
        # What a visitor runs, and the programs as the build made them.
        check = subprocess.run(["sha256sum", "--check", "--strict", CHECKSUMS], cwd=folder,
                               capture_output=True, text=True)
        if check.returncode != 0:
            errors.append(f"sha256sum -c {where}: {check.stdout}{check.stderr}".strip())
        for program in PROGRAMS:
            path = os.path.join(folder, program)
            if os.path.isfile(path) and read(path) != read(os.path.join(args.dos, program)):
                errors.append(f"{os.path.dirname(where)}/{program} is not build/dos's")
    return errors


def check_downloads(args):
    """build/dist holds what the web page offers for download, and the
    page's folder where it was built: nothing of the build besides."""
    held = sorted(os.listdir(args.dist))
    expected = sorted(page_downloads(args) + (["web"] if "web" in held else []))
    return [] if held == expected else [f"build/dist holds {held}, expected {expected}"]


def run_from_image(image, helpers, emulator="dosbox"):
    """Runs both programs from the image in drive A: and returns the
    session's result."""
    session = Session(Machine(emulator),
                      helper_files(helpers, "RUNPROG", "SCRDUMP", "VIDSET", "BDADUMP"),
                      floppy=image)
    session.add("VIDSET 3 0 0", "BDADUMP > B.TXT", *run_lines("A:\\UARTSET", "", "U.TXT"),
                "SCRDUMP > S.TXT", *run_lines("A:\\HEADSWP", "/NOH", "H.TXT"),
                "TYPE A:\\HEADSWP.TXT > T.TXT")
    return run(session)


def check_dos_box(args, emulator="dosbox"):
    errors = []
    images = [os.path.join(args.dist, image) for image in IMAGES]
    with ThreadPoolExecutor(len(images)) as pool:
        runs = list(pool.map(lambda image: run_from_image(image, args.helpers, emulator), images))
    manual = read(os.path.join(args.stage, "text", "HEADSWP.TXT"))
    for image, result in zip(IMAGES, runs):
        try:
            missing = result.what_is_missing("B.TXT", "S.TXT", "T.TXT")
            if missing:
                raise ValueError(missing)
            uartset, headswp = parse_run(result.files, "U.TXT"), parse_run(result.files, "H.TXT")
        except ValueError as e:
            errors.append(f"{image}: {e}")
            continue
        files = result.files
        if BdaDump.parse(files["B.TXT"]).table != (0x3F8, 0x2F8, 0, 0):
            errors.append(f"{image}: {emulator} did not start with two serial ports")
        if (uartset.stdout, uartset.exit_code) != (b"", 0):
            errors.append(f"{image}: UARTSET with no parameters: {uartset}")
        errors += [f"{image}: UARTSET's screen: {e}" for e in Screen.parse(
            files["S.TXT"]).differences(expected_screen("uartset/usage.txt", 3))]
        if (headswp.stdout, headswp.exit_code) != (transcript("headswp/usage.txt"), 1):
            errors.append(f"{image}: HEADSWP /NOH: {headswp}")
        if files["T.TXT"] != manual:
            errors.append(f"{image}: TYPE A:\\HEADSWP.TXT shows other bytes than the manual")
    return errors


CHECKS = {"manuals": check_manuals, "images": check_images, "package": check_package,
          "shipped": check_shipped, "checksums": check_checksums, "downloads": check_downloads,
          "dosbox": check_dos_box, "qemu": lambda args: check_dos_box(args, "qemu")}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dist", required=True, help="build/dist")
    parser.add_argument("--stage", required=True,
                        help="build/dist-build, what the downloads are made from")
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
