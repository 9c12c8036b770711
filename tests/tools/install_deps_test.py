"""tools/install-deps' table (tools/deps.py): what each purpose names on a
machine that has nothing, on one that has some of it and on one that has
all; that tools/dosrun asks for its build and its PC alone; that a user who
is not root is told what to install and nothing is installed; and that the
npm sets are pinned alike and hold what their scripts load."""

import contextlib
import io
import json
import os
import re
import sys
import tempfile
from dataclasses import dataclass

import deps
import dosrun_cli
from dospc import EMULATORS, Machine, Session, dosbox, dosboxx, freedos, qemu
from dospc.session import NotInstalled
from dospc.paths import ROOT
from support.report import report_cases

BUILD = ["cmake", "make", "g++", "nasm", "binutils", "python3", "zip", "dosfstools", "mtools"]
NODE = ["nodejs", "npm"]
# Never needed but by the whole test rig.
TEST_ONLY = ["libgtest-dev", "clang", "libclang-rt-14-dev", "chromium", "clang-format", "flake8",
             "python3-pep8-naming", "faketime", "npm:web-test"]


class FakeProbe:
    """A machine with the Debian packages `packages`, the npm sets `sets`
    installed and the files `files`."""

    def __init__(self, packages=(), sets=(), files=()):
        self.packages, self.sets, self.files = set(packages), set(sets), set(files)

    def installed(self, packages):
        return {p.name for p in packages} & self.packages

    def set_installed(self, npm_set):
        return npm_set in self.sets

    def file_missing(self, file):
        return None if file in self.files else f"{file.name} is missing"


EVERYTHING = FakeProbe({p.name for purpose in deps.PURPOSES.values() for p in purpose.packages}
                       | {"npm"}, {s for p in deps.PURPOSES.values() for s in p.npm},
                       {f for p in deps.PURPOSES.values() for f in p.files})
NOTHING = FakeProbe()
IMAGE = deps.PURPOSES["qemu"].files[0]


@dataclass
class MissingCase:
    name: str
    purposes: list
    probe: FakeProbe
    named: list          # Debian packages and npm sets, in order
    files: list = ()     # the missing files


MISSING_CASES = [
    MissingCase("BuildOnANewMachine", ["build"], NOTHING, BUILD),
    MissingCase("DosBoxOnANewMachine", ["build", "dosbox"], NOTHING, BUILD + ["dosbox"]),
    MissingCase("DosBoxXOnANewMachine", ["build", "dosbox-x"], NOTHING,
                BUILD + NODE + ["npm:dosbox-x"]),
    MissingCase("QemuOnANewMachine", ["build", "qemu"], NOTHING, BUILD + ["qemu-system-x86"],
                [IMAGE]),
    MissingCase("WebOnANewMachine", ["build", "web"], NOTHING, BUILD + NODE + ["npm:web"]),
    MissingCase("TestRigOnANewMachine", ["test"], NOTHING,
                BUILD + ["dosbox", "nodejs", "qemu-system-x86", "libgtest-dev", "clang",
                         "libclang-rt-14-dev", "chromium", "clang-format", "flake8",
                         "python3-pep8-naming", "faketime", "npm", "npm:dosbox-x", "npm:web",
                         "npm:web-test"], [IMAGE]),
    # node and its npm there: only the sets; once they are in, nothing.
    MissingCase("DosBoxXWithNode", ["dosbox-x"], FakeProbe({"nodejs", "npm"}), ["npm:dosbox-x"]),
    MissingCase("DosBoxXInstalledNeedsNoNpm", ["dosbox-x"],
                FakeProbe({"nodejs"}, {"dosbox-x"}), []),
    MissingCase("DosBoxXWithoutNode", ["dosbox-x"], FakeProbe(sets={"dosbox-x"}), ["nodejs"]),
    MissingCase("EverythingThere", ["test"], EVERYTHING, []),
    MissingCase("ClangAndChromiumMissingLeaveDosBoxAlone", ["build", "dosbox"],
                FakeProbe(EVERYTHING.packages - {"clang", "chromium"}), []),
]


def check_missing(case):
    lack = deps.what_is_missing(case.purposes, case.probe)
    errors = []
    if lack.names() != case.named:
        errors.append(f"named {lack.names()}, expected {case.named}")
    if [f for f, _ in lack.files] != list(case.files):
        errors.append(f"files {lack.files}, expected {case.files}")
    return errors


# What tools/dosrun names on a machine with nothing, for each PC and --web.
DOSRUN_NEEDS = {"dosbox": BUILD + ["dosbox"], "dosbox-x": BUILD + NODE + ["npm:dosbox-x"],
                "qemu": BUILD + ["qemu-system-x86"], "web": BUILD + NODE + ["npm:web"]}


def check_dosrun_asks_for_its_pc_alone():
    """tools/dosrun's purposes for each PC and for --web, on a machine with
    nothing: its build and that PC's, never a test-only package."""
    errors = [f"no purpose for the emulator {name}" for name in EMULATORS
              if name not in deps.PURPOSES or name not in DOSRUN_NEEDS]
    for argv in [["--emulator", e, "UARTSET"] for e in EMULATORS] + [["--web"]]:
        options = dosrun_cli.parse_command_line(argv)
        named = deps.what_is_missing(dosrun_cli.purposes(options), NOTHING).names()
        expected = DOSRUN_NEEDS["web" if options.web else options.emulator]
        if named != expected or set(named) & set(TEST_ONLY):
            errors.append(f"{' '.join(argv)}: names {named}, expected {expected}")
    return errors


def check_not_root_is_told():
    """A user who is not root: the missing Debian packages are named, with
    the command to install them, and nothing is installed."""
    probe = FakeProbe(EVERYTHING.packages - {"dosbox", "mtools"}, EVERYTHING.sets)
    try:
        deps.ensure(["build", "dosbox"], "test", probe, is_root=False)
    except deps.Refused as e:
        said = str(e)
        wanted = ("mtools dosbox", "apt-get install --no-install-recommends mtools dosbox",
                  "a run on DOSBox 0.74")
        missing = [w for w in wanted if w not in said]
        return [f"said {said!r}, not {missing}"] if missing or "\n" in said else []
    return ["went on to install"]


def check_missing_file_is_named():
    """A run on QEMU without the FreeDOS diskette is refused on the line that
    the diskette's look-up gives (the one the tests that boot it end on)."""
    probe = FakeProbe(EVERYTHING.packages)
    probe.file_missing = lambda file: file.missing()
    saved = os.environ.get(freedos.VARIABLE)
    os.environ[freedos.VARIABLE] = "/nonexistent/freedos-720k.img"
    try:
        deps.ensure(["qemu"], "test", probe, is_root=True)
        return ["went on without the FreeDOS diskette"]
    except deps.Refused as e:
        line = freedos.missing()
        return [] if str(e) == line and "/nonexistent/freedos-720k.img" in line else [
            f"said {e}, expected {line}"]
    finally:
        if saved is None:
            del os.environ[freedos.VARIABLE]
        else:
            os.environ[freedos.VARIABLE] = saved


def check_test_rig_goes_on_without_the_diskette():
    """The test rig installs the rest and leaves the diskette to the tests
    that boot it (skipped or failed, by the tree)."""
    err = io.StringIO()
    try:
        with contextlib.redirect_stderr(err):
            deps.ensure(["test"], "test", FakeProbe(EVERYTHING.packages, EVERYTHING.sets),
                        is_root=True)
    except deps.Refused as e:
        return [f"refused the test rig: {e}"]
    return [] if f"{IMAGE.name} is missing" in err.getvalue() else [f"said {err.getvalue()!r}"]


def requires(script):
    """The npm packages a script of the project loads by name."""
    with open(os.path.join(ROOT, script)) as f:
        text = f.read()
    return set(re.findall(r'require\(path\.\w+\(\w+(?:\.\w+)?, "([\w-]+)"\)\)', text))


# Each set and the scripts that load their packages from it.
SET_USERS = {"dosbox-x": ["tools/node/dosboxx_session.js", "tools/node/png_pixels.js"],
             "web-test": ["tests/web/web_test.js"]}


def check_npm_sets():
    """Each set's lock pins what its package.json names, exactly; a package
    in two sets has one version; each set holds what its scripts load; the
    web set brings the player and the licence the page ships."""
    errors, versions = [], {}
    for npm_set in sorted({s for p in deps.PURPOSES.values() for s in p.npm}):
        folder = os.path.join(deps.NODE_SOURCES, npm_set)
        with open(os.path.join(folder, "package.json")) as f:
            own = json.load(f)["dependencies"]
        with open(os.path.join(folder, "package-lock.json")) as f:
            packages = json.load(f)["packages"]
        if packages[""]["dependencies"] != own:
            errors.append(f"{npm_set}: the lock's root {packages['']['dependencies']}, "
                          f"package.json {own}")
        for name, version in own.items():
            if not re.fullmatch(r"\d+\.\d+\.\d+", version) or \
                    packages.get(f"node_modules/{name}", {}).get("version") != version:
                errors.append(f"{npm_set}: {name} {version} is not pinned in its lock")
        for path, entry in packages.items():
            if path:
                name = path.rsplit("node_modules/", 1)[1]
                versions.setdefault((name, path.count("node_modules/")), set()).add(
                    entry["version"])
        loaded = set().union(*(requires(s) for s in SET_USERS.get(npm_set, [])))
        if not loaded <= set(own):
            errors.append(f"{npm_set}: its scripts load {sorted(loaded - set(own))}, not in it")
    errors += [f"{name} in more than one version: {sorted(v)}"
               for (name, _), v in versions.items() if len(v) > 1]
    with open(os.path.join(deps.NODE_SOURCES, "web", "package.json")) as f:
        if set(json.load(f)["dependencies"]) != {"js-dos", "emulators"}:
            errors.append("the web set is not js-dos and emulators (its licence)")
    return errors


def said_missing(check):
    """The NotInstalled message of `check`, or None."""
    try:
        return check()
    except NotInstalled as e:
        return str(e)


# Each emulator's own look for its programs, as a session makes it: the
# message that names what to install, or None.
BACK_END_CHECKS = {
    "dosbox": lambda: said_missing(lambda: dosbox.run(Session(Machine("dosbox"), {}, [])) and None),
    "dosbox-x": lambda: said_missing(lambda: dosboxx._check(Session(
        Machine("dosbox-x"), {f"{dosboxx.ENDCLOSE}.COM": b""}, []))),
    "qemu": lambda: said_missing(qemu.what_is_missing),
}


def check_one_look(path):
    """With PATH as `path`: where tools/install-deps says a PC's purpose is
    installed, its back end finds what it runs (and the other way round),
    so that the advice to run tools/install-deps, once followed, works."""
    saved, errors = os.environ.get("PATH", ""), []
    os.environ["PATH"] = path
    try:
        for purpose, check in BACK_END_CHECKS.items():
            lack, missing = deps.what_is_missing([purpose]), check()
            if bool(lack) != bool(missing):
                errors.append(f"{purpose}: tools/install-deps says {lack.names() or 'nothing'} "
                              f"is missing, the back end says {missing!r}")
    finally:
        os.environ["PATH"] = saved
    return errors


def main():
    results = [(f"Missing.{c.name}", check_missing(c)) for c in MISSING_CASES]
    results += [("Dosrun.AsksForItsPcAlone", check_dosrun_asks_for_its_pc_alone()),
                ("Ensure.NotRootIsTold", check_not_root_is_told()),
                ("Ensure.MissingFileIsNamed", check_missing_file_is_named()),
                ("Ensure.TestRigGoesOnWithoutTheDiskette",
                 check_test_rig_goes_on_without_the_diskette()),
                ("Npm.SetsPinnedAndComplete", check_npm_sets()),
                ("Probe.OneLookWithThePath", check_one_look(os.environ.get("PATH", "")))]
    with tempfile.TemporaryDirectory() as empty:
        results.append(("Probe.OneLookWithoutThePath", check_one_look(empty)))
    return report_cases(results)


if __name__ == "__main__":
    sys.exit(main())
