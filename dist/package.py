"""package.py --out file.zip --date-file FILE --lsm FILE --programs ...
--docs ... --root DIR --source-list FILE: the FreeDOS package. Every name in
it is 8.3, as DOS's unzip needs: APPINFO/ (the LSM), BIN/ (the programs),
DOC/DOSMAINT/ (the manuals, the licence, FILE_ID.DIZ) and
SOURCE/DOSMAINT/SOURCES.ZIP, the source tree with its own names and line
ends, all in one folder, dosmaint/, so that it unpacks into a folder of its
own. Nothing lies at the top of the package: a FreeDOS package holds only
folders of the DOS directory it is installed in.

The same files give the same bytes: the entries are in the order of their
names, every one dated by DATE_FILE (source_date.py, in UTC), with fixed
attributes: DOS ones in the package, as FreeDOS makes its packages; in
SOURCES.ZIP a Unix mode, 755 or 644 by the file's executable bit (the two
that git keeps), so that the scripts still run when unzipped on Unix."""

import argparse
import io
import os
import sys
import time
import zipfile

DOS_FOLDER = 0x10  # the directory attribute
UNIX_FILE = 0o100000
SOURCES = "SOURCE/DOSMAINT/SOURCES.ZIP"
SOURCES_FOLDER = "dosmaint"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def entry(name, date_time, system, attributes):
    info = zipfile.ZipInfo(name, date_time)
    info.create_system = system  # 0: MS-DOS, 3: Unix
    info.external_attr = attributes
    info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
    return info


def zipped(files, date_time, system):
    """The bytes of a zip of {name: (bytes, attributes)}, in name order."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name in sorted(files):
            data, attributes = files[name]
            archive.writestr(entry(name, date_time, system, attributes), data, compresslevel=9)
    return out.getvalue()


def sources_zip(root, source_list, date_time):
    """SOURCES.ZIP: the listed sources that are there (a tracked file may
    have been deleted since)."""
    with open(source_list) as f:
        sources = [line for line in f.read().split("\n") if line]
    files = {}
    for source in sources:
        path = os.path.join(root, source)
        if os.path.isfile(path):
            mode = 0o755 if os.stat(path).st_mode & 0o100 else 0o644
            files[f"{SOURCES_FOLDER}/{source}"] = (read(path), (UNIX_FILE | mode) << 16)
    return zipped(files, date_time, 3)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True)
    parser.add_argument("--date-file", required=True, help="source_date.py's output")
    parser.add_argument("--lsm", required=True)
    parser.add_argument("--programs", nargs="+", required=True)
    parser.add_argument("--docs", nargs="+", required=True,
                        help="the manuals, the licence and FILE_ID.DIZ")
    parser.add_argument("--root", required=True, help="the source tree")
    parser.add_argument("--source-list", required=True, help="the sources, a path a line")
    args = parser.parse_args()
    with open(args.date_file) as f:
        date_time = time.gmtime(int(f.read()))[:6]
    contents = {"APPINFO": [args.lsm], "BIN": args.programs, "DOC/DOSMAINT": args.docs}
    files = {}
    for folder, paths in contents.items():
        for path in paths:
            files[f"{folder}/{os.path.basename(path)}"] = (read(path), 0)
    files[SOURCES] = (sources_zip(args.root, args.source_list, date_time), 0)
    # Each folder as an entry of its own too, with the directory attribute.
    for name in list(files):
        parts = name.split("/")[:-1]
        for n in range(1, len(parts) + 1):
            files["/".join(parts[:n]) + "/"] = (b"", DOS_FOLDER)
    data = zipped(files, date_time, 0)
    with open(args.out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
