"""What each purpose needs, what of it this machine lacks, and installing it:
the one table that tools/install-deps, tools/dosrun and tools/test read.

A purpose needs Debian packages, sets of npm packages (tools/node/SET, each
pinned by its lock file and installed by npm ci into build/node/SET; nothing
is fetched at run time) and files that no package brings (the FreeDOS boot
diskette, found outside the tree). Debian packages are installed as root
only; the npm sets go into the project's own build/ for any user."""

import argparse
from concurrent.futures import ThreadPoolExecutor
import filecmp
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from dataclasses import dataclass, field

from dospc import freedos, qemu
from dospc.paths import BUILD, ROOT
from dospc.programs import find_command

NODE_SOURCES = os.path.join(ROOT, "tools", "node")  # SET/package.json, SET/package-lock.json
NODE_BUILD = os.path.join(BUILD, "node")             # SET/node_modules


@dataclass(frozen=True)
class Package:
    """A Debian package; where it has a `command`, the command found on the
    PATH (one installed some other way counts) or among the package's files
    says it is there, as the session library finds it (dospc.programs)."""
    name: str
    command: str = None


@dataclass(frozen=True)
class File:
    """A file that no package brings: `missing` gives the line that says it
    is missing and how to provide it, or None where it is there."""
    name: str
    missing: object


FREEDOS_DISKETTE = File(f"the FreeDOS boot diskette (${freedos.VARIABLE}, or "
                        f"{os.path.relpath(freedos.SHARED, ROOT)})", freedos.missing)


@dataclass(frozen=True)
class Purpose:
    name: str
    title: str                 # what it is for, after "for"
    packages: tuple = ()       # Debian packages
    npm: tuple = ()            # npm sets (folders of tools/node)
    files: tuple = ()          # File: no package brings them
    includes: tuple = ()       # the purposes it needs as well


NODE = Package("nodejs", "node")
# Only to install an npm set. The machines here have a node that brings its
# own npm, and Debian's npm conflicts with it: npm is named only where no npm
# is on the PATH.
NPM = Package("npm", "npm")

PURPOSES = {p.name: p for p in (
    # make: CMake's generator, which Debian's cmake only recommends. g++
    # builds both sides, the DOS programs with NASM and GNU ld (binutils),
    # whose objcopy and objdump make and check each .COM.
    Purpose("build", "the build (the DOS programs, their diskette images and package)",
            (Package("cmake", "cmake"), Package("make", "make"), Package("g++", "g++"),
             Package("nasm", "nasm"), Package("binutils", "objdump"),
             Package("python3", "python3"), Package("zip", "zip"),
             Package("dosfstools", "mkfs.fat"), Package("mtools", "mformat"))),
    Purpose("dosbox", "a run on DOSBox 0.74", (Package("dosbox", "dosbox"),)),
    Purpose("dosbox-x", "a run on DOSBox-X in node", (NODE,), npm=("dosbox-x",)),
    # qemu-system-x86 brings SeaBIOS.
    Purpose("qemu", "a run on QEMU with SeaBIOS, booting FreeDOS",
            (Package("qemu-system-x86", qemu.QEMU),), files=(FREEDOS_DISKETTE,)),
    Purpose("web", "the web page (build/dist/web, its player js-dos)", npm=("web",)),
    # libclang-rt-14-dev holds libFuzzer and clang's sanitizer runtimes (only
    # recommended by clang, and recommendations are not installed here);
    # chromium runs the web page's test; clang-format and flake8 (with its
    # naming plugin) check the house style; faketime moves the clock on for
    # the second build of the downloads that must rebuild to the same bytes.
    Purpose("test", "the whole test rig (tools/test)",
            (Package("libgtest-dev"), Package("clang", "clang++"), Package("libclang-rt-14-dev"),
             Package("chromium", "chromium"), Package("clang-format", "clang-format"),
             Package("flake8", "flake8"), Package("python3-pep8-naming"),
             Package("faketime", "faketime")),
            npm=("web-test",), includes=("build", "dosbox", "dosbox-x", "qemu", "web")),
)}


def closure(names):
    """The purposes `names` and those they include, each once, in order."""
    seen = {}
    for name in names:
        if name not in PURPOSES:
            raise ValueError(f"no purpose {name!r}; there are {', '.join(PURPOSES)}")
        for inner in closure(PURPOSES[name].includes):
            seen.setdefault(inner.name, inner)
        seen.setdefault(name, PURPOSES[name])
    return list(seen.values())


class Probe:
    """What is on this machine."""

    def installed(self, packages):
        """The names of `packages` that are there."""
        there = {p.name for p in packages if p.command and find_command(p.command, p.name)}
        rest = [p.name for p in packages if not p.command]
        if rest and shutil.which("dpkg-query"):
            done = subprocess.run(["dpkg-query", "-W", "-f=${Package} ${Status}\\n", *rest],
                                  capture_output=True, text=True, check=False)
            there |= {line.split()[0] for line in done.stdout.splitlines()
                      if line.endswith(" install ok installed")}
        return there

    def set_installed(self, npm_set):
        """The set is in build/node as its lock file has it."""
        built = os.path.join(NODE_BUILD, npm_set)
        return (os.path.isdir(os.path.join(built, "node_modules"))
                and os.path.isfile(os.path.join(built, "package-lock.json"))
                and filecmp.cmp(os.path.join(NODE_SOURCES, npm_set, "package-lock.json"),
                                os.path.join(built, "package-lock.json"), shallow=False))

    def file_missing(self, file):
        """The line that says `file` is missing, or None."""
        return file.missing()


@dataclass
class Lack:
    """What the purposes need that is not there."""
    purposes: list
    packages: list = field(default_factory=list)    # Package
    npm: list = field(default_factory=list)         # set names
    files: list = field(default_factory=list)       # (File, the line that says it is missing)

    def __bool__(self):
        return bool(self.packages or self.npm or self.files)

    def names(self):
        """Every Debian package and npm set named, as one list."""
        return [p.name for p in self.packages] + [f"npm:{s}" for s in self.npm]

    def needing(self):
        """The purposes that lack something, and the verb that goes with them:
        ("a run on DOSBox 0.74", "needs")."""
        def lacks(purpose):
            return (set(purpose.packages) & set(self.packages) or set(purpose.npm) & set(self.npm)
                    or set(purpose.files) & {f for f, _ in self.files}
                    or purpose.npm and {NODE, NPM} & set(self.packages))
        titles = [p.title for p in self.purposes if lacks(p)]
        return " and ".join(titles), "needs" if len(titles) == 1 else "need"


def what_is_missing(names, probe=None):
    """What the purposes `names` (and those they include) lack on this
    machine, as `probe` sees it."""
    probe = probe or Probe()
    purposes = closure(names)
    packages = list(dict.fromkeys(p for purpose in purposes for p in purpose.packages))
    npm = [s for s in dict.fromkeys(s for purpose in purposes for s in purpose.npm)
           if not probe.set_installed(s)]
    if npm:  # npm ci needs node and npm
        packages += [p for p in (NODE, NPM) if p not in packages]
    there = probe.installed(packages)
    files = [(f, line) for f in dict.fromkeys(f for purpose in purposes for f in purpose.files)
             if (line := probe.file_missing(f))]
    return Lack(purposes, [p for p in packages if p.name not in there], npm, files)


def _size(size):
    return f"{size / 1e6:.1f} MB"


def apt_sizes(names):
    """(packages, bytes to download, bytes on disk) that apt-get would
    install for `names`, with what they depend on; None when apt cannot say
    (no package lists, an unknown name)."""
    done = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends", *names],
                          capture_output=True, text=True, check=False,
                          env=dict(os.environ, LC_ALL="C"))
    installs = re.findall(r"^Inst (\S+) (?:\[\S+\] )?\((\S+)", done.stdout, re.M)
    if done.returncode != 0 or not installs:
        return None
    shown = subprocess.run(["apt-cache", "show", "--no-all-versions",
                            *(f"{name}={version}" for name, version in installs)],
                           capture_output=True, text=True, check=False)
    download = sum(int(n) for n in re.findall(r"^Size: (\d+)$", shown.stdout, re.M))
    disk = sum(int(n) * 1024 for n in re.findall(r"^Installed-Size: (\d+)$", shown.stdout, re.M))
    return len(installs), download, disk


def npm_set_packages(npm_set):
    """(the set's own packages as {name: version}, how many its lock installs)."""
    with open(os.path.join(NODE_SOURCES, npm_set, "package.json")) as f:
        own = json.load(f)["dependencies"]
    with open(os.path.join(NODE_SOURCES, npm_set, "package-lock.json")) as f:
        count = len(json.load(f)["packages"]) - 1  # "" is the set itself
    return own, count


def npm_unpacked_size(name, version):
    """What the registry says the package takes unpacked, or None (not every
    registry says it)."""
    try:
        done = subprocess.run(["npm", "view", "--fetch-timeout=10000", "--fetch-retries=0",
                               f"{name}@{version}", "dist.unpackedSize"],
                              capture_output=True, text=True, check=False, timeout=20)
    except subprocess.TimeoutExpired:
        return None
    text = done.stdout.strip()
    return int(text) if done.returncode == 0 and text.isdigit() else None


def describe(lack, sizes=True):
    """Lines that say what is to be installed: the names and, where the
    package tools say it, the download size."""
    lines = []
    if lack.packages:
        names = [p.name for p in lack.packages]
        sized = sizes and shutil.which("apt-get") and apt_sizes(names)
        size = (f" ({sized[0]} packages with what they depend on: {_size(sized[1])} to "
                f"download, {_size(sized[2])} on disk)") if sized else ""
        lines.append(f"the Debian package{'s' if len(names) > 1 else ''} {' '.join(names)}{size}")
    asked = sizes and shutil.which("npm")
    sets = {npm_set: npm_set_packages(npm_set) for npm_set in lack.npm}
    # The registry's answers side by side: each takes a round trip.
    with ThreadPoolExecutor(8) as pool:
        unpacked_sizes = {key: pool.submit(npm_unpacked_size, *key) for own, _ in sets.values()
                          for key in own.items()} if asked else {}
    for npm_set, (own, count) in sets.items():
        listed = ", ".join(f"{n} {v}" for n, v in own.items())
        unpacked = [unpacked_sizes[key].result() for key in own.items()] if asked else [None]
        size = ""
        if None not in unpacked:
            size = f", {_size(sum(unpacked))} unpacked" + (
                "" if count == len(own) else f" without the {count - len(own)} they need")
        lines.append(f"the npm packages of tools/node/{npm_set} into build/node/{npm_set}: "
                     f"{listed} ({count} packages in all{size})")
    return lines


class Refused(Exception):
    """What is missing cannot be installed here: the message names it."""


def install_npm(npm_set):
    built = os.path.join(NODE_BUILD, npm_set)
    os.makedirs(built, exist_ok=True)
    for name in ("package.json", "package-lock.json"):
        shutil.copyfile(os.path.join(NODE_SOURCES, npm_set, name), os.path.join(built, name))
    done = subprocess.run(["npm", "ci", "--ignore-scripts", "--no-audit", "--no-fund",
                           "--loglevel=error"], cwd=built, stdout=subprocess.DEVNULL, check=False)
    if done.returncode != 0:
        raise Refused(f"npm ci failed in {built} (status {done.returncode})")


def ensure(names, who, probe=None, is_root=None):
    """Installs what the purposes lack, having said what on standard error;
    Refused when this machine cannot be given it (a user who is not root and
    Debian packages missing, a missing file). Returns the Lack it found."""
    lack = what_is_missing(names, probe)
    if not lack:
        return lack
    titles, needs = lack.needing()
    # A file that no package brings stops only the purpose asked for by
    # name (a run on QEMU); the test rig goes on without it, and the tests
    # that need it say so themselves (they are skipped on that line where
    # the tree does not hold the file, and fail where its git tree does).
    asked = {f for name in names for f in PURPOSES[name].files}
    for f, line in lack.files:
        if f in asked:
            raise Refused(line)
        sys.stderr.write(f"{who}: {line} (the tests that need it say so)\n")
    if not lack.packages and not lack.npm:
        return lack
    root = os.geteuid() == 0 if is_root is None else is_root
    if lack.packages and not root:
        listed = " ".join(p.name for p in lack.packages)
        said = "; ".join(describe(Lack(lack.purposes, lack.packages)))
        them = "them" if len(lack.packages) > 1 else "it"
        raise Refused(f"{titles} {needs} {said}, not installed here: install {them} as root "
                      f"(apt-get install --no-install-recommends {listed}) and run again")
    if lack.packages:
        os.environ.setdefault("DEBIAN_FRONTEND", "noninteractive")
        subprocess.run(["apt-get", "update", "-qq"], check=False)
    for line in describe(lack):
        sys.stderr.write(f"{who}: installing, for {titles}, {line}\n")
    sys.stderr.flush()
    if lack.packages:
        command = ["apt-get", "install", "-y", "-qq", "--no-install-recommends",
                   *(p.name for p in lack.packages)]
        if subprocess.run(command, stdout=subprocess.DEVNULL, check=False).returncode != 0:
            raise Refused(f"{shlex.join(command)} failed")
    # The sets side by side: each is its own folder, and npm's cache takes
    # them at once.
    with ThreadPoolExecutor(max(1, len(lack.npm))) as pool:
        for done in [pool.submit(install_npm, npm_set) for npm_set in lack.npm]:
            done.result()
    return lack


def main(argv):
    parser = argparse.ArgumentParser(
        prog="tools/install-deps", description="Installs, where missing, what the purposes "
        "need: " + "; ".join(f"{p.name}: {p.title}" for p in PURPOSES.values()) + ".",
        epilog="As root it installs Debian's packages through apt-get; otherwise it names "
        "them and ends with status 1. The npm packages go into build/node for any user.")
    parser.add_argument("purposes", nargs="*", metavar="PURPOSE",
                        help=f"{', '.join(PURPOSES)} (default test: everything)")
    parser.add_argument("--check", action="store_true",
                        help="only say what is missing (status 1 if anything is)")
    parser.add_argument("--list", action="store_true",
                        help="print what each purpose needs, one line each")
    args = parser.parse_args(argv)
    args.purposes = args.purposes or ["test"]
    unknown = [n for n in args.purposes if n not in PURPOSES]
    if unknown:
        parser.error(f"no purpose {', '.join(unknown)}; there are {', '.join(PURPOSES)}")
    if args.list:
        for purpose in PURPOSES.values():
            needs = [p.name for p in purpose.packages] + [f"npm:{s}" for s in purpose.npm] + [
                f.name for f in purpose.files] + [
                f"+{i}" for i in purpose.includes]
            print(f"{purpose.name}: {' '.join(needs)}")
        return 0
    titles = " and ".join(PURPOSES[n].title for n in args.purposes)
    if args.check:
        lack = what_is_missing(args.purposes)
        for line in describe(lack, sizes=False) + [line for _, line in lack.files]:
            print(f"missing: {line}")
        return 1 if lack else 0
    try:
        ensure(args.purposes, "tools/install-deps")
    except Refused as e:
        sys.stderr.write(f"tools/install-deps: {e}\n")
        return 1
    print(f"tools/install-deps: what {titles} needs is installed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
