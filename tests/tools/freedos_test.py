"""The FreeDOS boot diskette, which the tree does not hold (dospc.freedos):
where it is looked for and the line that says it is missing; the files it
refuses, by name and before anything boots, with tools/dosrun ending 125
for them and 127 for a missing one; the sum that DOSMAINT_FREEDOS_SHA256
requires (tools/test failing early, .ci/run setting it); and what CTest
makes of the tests that boot it, in a small project of their kind. With
--part boot: a user's own diskettes boot to the session's own batch."""

import argparse
import contextlib
import hashlib
import io
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import dosrun_cli
from dospc import Machine, Session, freedos, run
from dospc.helpers import helper_files
from dospc.paths import ROOT
from dospc.session import NotInstalled
from support.report import report_cases

CI_SHA256 = "5de2140361c082b227fffec1b6c60c29998da31cdf021746810260683c4a2a72"
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")
# What the line that says the diskette is missing must name besides the path.
HOW = (freedos.VARIABLE, "KERNEL.SYS", "COMMAND.COM", "FreeDOS project's downloads")


def mtools(*args):
    subprocess.run(args, env=MTOOLS_ENV, check=True, capture_output=True)


@contextlib.contextmanager
def variables(**values):
    """The diskette's two variables as `values` has them (unset where not
    named), whatever the caller's environment (CI sets both)."""
    names = (freedos.VARIABLE, freedos.SHA256_VARIABLE)
    saved = {n: os.environ.get(n) for n in names}
    for name in names:
        os.environ.pop(name, None)
    os.environ.update(values)
    try:
        yield
    finally:
        for name, value in saved.items():
            os.environ.pop(name, None)
            if value is not None:
                os.environ[name] = value


def without_shared(function, *args):
    """function(*args) with the shared diskette's place somewhere empty."""
    saved = freedos.SHARED
    freedos.SHARED = "/nonexistent/shared/freedos/freedos-720k.img"
    try:
        return function(*args)
    finally:
        freedos.SHARED = saved


def make_fixtures(folder, real):
    """{name: path} of the diskettes the cases take, made here; those made
    from the real diskette `real` only where it is there."""
    paths = {name: os.path.join(folder, f"{name}.img") for name in (
        "random", "empty-file", "text", "empty-fat", "foreign-boot", "like-freedos",
        "no-command-com")}
    with open(paths["random"], "wb") as f:
        f.write(random.Random(28).randbytes(737280))
    open(paths["empty-file"], "wb").close()
    with open(paths["text"], "w") as f:
        f.write("not a diskette\n" * 100)
    for name in ("empty-fat", "foreign-boot", "like-freedos"):
        mtools("mformat", "-C", "-f", "720", "-i", paths[name], "::")
    # mformat's boot sector, or one that names the kernel, with two files of
    # the right names.
    for name in ("KERNEL.SYS", "COMMAND.COM"):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(name.encode("ascii"))
    for name in ("foreign-boot", "like-freedos"):
        mtools("mcopy", "-i", paths[name], os.path.join(folder, "KERNEL.SYS"),
               os.path.join(folder, "COMMAND.COM"), "::")
    with open(paths["like-freedos"], "r+b") as f:
        f.seek(0x1F0)
        f.write(freedos.KERNEL_ENTRY)
    if real:
        shutil.copyfile(real, paths["no-command-com"])
        mtools("mdel", "-i", paths["no-command-com"], "::COMMAND.COM")
    else:
        del paths["no-command-com"]
    return paths


# Where the diskette is looked for: the variables, whether the shared one
# is there, and the path the look-up gives (None: the shared one's).
LOOKUP_CASES = [
    ("VariableFirst", {freedos.VARIABLE: "like-freedos"}, True, "like-freedos"),
    ("SharedWithoutTheVariable", {}, True, None),
    ("EmptyVariableIsUnset", {freedos.VARIABLE: ""}, True, None),
]


def check_lookup(values, shared_there, wanted, fixtures):
    values = {k: fixtures.get(v, v) for k, v in values.items()}
    with variables(**values):
        got = freedos.path() if shared_there else without_shared(freedos.path)
    expected = fixtures[wanted] if wanted else freedos.SHARED
    return [] if got == expected else [f"looked at {got}, expected {expected}"]


# The diskette missing: the variables, and what the line must hold besides
# HOW; whether the tests are skipped on it (it begins as freedos.MISSING).
MISSING_CASES = [
    ("NeitherThere", {}, ["is not set", "/nonexistent/shared/freedos/freedos-720k.img"], True),
    ("VariableNamesNothing", {freedos.VARIABLE: "/nonexistent/own.img"},
     ["/nonexistent/own.img", "not there"], True),
    # Required (CI): not a line to skip on.
    ("Required", {freedos.SHA256_VARIABLE: CI_SHA256}, ["required", freedos.SHA256_VARIABLE],
     False),
]


def check_missing(values, words, skipped):
    with variables(**values):
        line = without_shared(freedos.missing)
    wanted = [*HOW, *words]
    if not line or "\n" in line or not all(w in line for w in wanted):
        return [f"said {line!r}, expected one line with {wanted}"]
    if line.startswith(freedos.MISSING) != skipped:
        return [f"said {line!r}: the tests would {'' if skipped else 'not '}be skipped on it"]
    return []


# The files refused, and what the refusal must say after the file's name.
REFUSED_CASES = [
    ("RandomBytes", "random", "is no FAT12 or FAT16 diskette image that boots"),
    ("EmptyFile", "empty-file", "is no FAT12 or FAT16 diskette image that boots"),
    ("TextFile", "text", "is no FAT12 or FAT16 diskette image that boots"),
    ("EmptyFat", "empty-fat", "boots no DOS: its root has no KERNEL.SYS and no COMMAND.COM"),
    ("RealWithoutCommandCom", "no-command-com", "boots no DOS: its root has no COMMAND.COM"),
    ("BootSectorNotFreeDos", "foreign-boot",
     "boots no FreeDOS: its boot sector does not load KERNEL.SYS"),
]


def check_refused(name, words, fixtures, dos, helpers):
    """refusal() names the file and why; a session raises Unusable with it,
    and tools/dosrun ends with 125 on it before any emulator starts."""
    image = fixtures.get(name)
    if image is None:
        print(f"[NOT RUN] Refused.{name}: no real diskette to make it from")
        return None
    wanted = f"the FreeDOS boot diskette {image} {words}"
    said = freedos.refusal(image)
    if not said or not said.startswith(wanted) or "\n" in said:
        return [f"refusal: {said!r}, expected a line beginning {wanted!r}"]
    errors = []
    with variables(**{freedos.VARIABLE: image}):
        try:
            run(Session(Machine("qemu"), {}, []))
            errors.append("a session went on with it")
        except freedos.Unusable as e:
            if str(e) != said:
                errors.append(f"a session said {e}, expected {said!r}")
    err = io.StringIO()
    start = time.monotonic()
    with variables(**{freedos.VARIABLE: image}), contextlib.redirect_stderr(err), \
            contextlib.redirect_stdout(io.StringIO()):
        status = dosrun_cli.main(["--emulator", "qemu", "UARTSET"],
                                 prepare=lambda options: (dos, helpers))
    took = time.monotonic() - start
    if status != dosrun_cli.FAILED or err.getvalue() != f"dosrun: {said}\n":
        errors.append(f"dosrun ended with {status}, saying {err.getvalue()!r}; expected "
                      f"{dosrun_cli.FAILED} and the refusal")
    if took > 10:
        errors.append(f"dosrun took {took:.1f} s to refuse it")
    return errors


def check_usable(fixtures):
    """A diskette with what booting needs is taken (the real one too)."""
    images = [fixtures["like-freedos"]] + ([freedos.SHARED] if os.path.isfile(freedos.SHARED)
                                           else [])
    return [f"{image}: {said}" for image in images if (said := freedos.refusal(image))]


def check_dosrun_missing():
    """tools/dosrun --emulator qemu without the diskette: 127 on the line the
    tests are skipped on, before it builds anything."""
    built = []

    def build(*args):
        built.append(args)
        raise dosrun_cli.BuildFailed("the test stops the build")

    saved, dosrun_cli.build = dosrun_cli.build, build
    err = io.StringIO()
    try:
        with variables(**{freedos.VARIABLE: "/nonexistent/own.img"}), \
                contextlib.redirect_stderr(err):
            line = freedos.missing()
            status = dosrun_cli.main(["--emulator", "qemu", "UARTSET"])
    finally:
        dosrun_cli.build = saved
    # Installing packages may say something first; the diskette's line ends it.
    if status != dosrun_cli.NOT_INSTALLED or not err.getvalue().endswith(f"dosrun: {line}\n"):
        return [f"ended with {status}, saying {err.getvalue()!r}; expected "
                f"{dosrun_cli.NOT_INSTALLED} and {line!r}"]
    return ["it went on to build"] if built else []


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# Under DOSMAINT_FREEDOS_SHA256: the diskette (a fixture, or nothing), the
# sum required ("own": the fixture's own), and what the check must say (None:
# nothing, it passes).
REQUIRED_CASES = [
    ("Missing", None, CI_SHA256, "required"),
    ("OtherSum", "like-freedos", CI_SHA256, "has the sha256"),
    ("OwnSum", "like-freedos", "own", None),
    ("NotRequired", None, None, None),
]


def required_values(image, digest, fixtures):
    values = {freedos.VARIABLE: fixtures[image] if image else "/nonexistent/own.img"}
    if digest:
        values[freedos.SHA256_VARIABLE] = sha256(fixtures[image]) if digest == "own" else digest
    return values


def check_required(image, digest, said, fixtures):
    """freedos.main(), tools/test's first step: 1 and the line, or 0."""
    err = io.StringIO()
    with variables(**required_values(image, digest, fixtures)), contextlib.redirect_stderr(err):
        status = freedos.main()
    if said is None:
        return [] if status == 0 and not err.getvalue() else [
            f"ended with {status}, saying {err.getvalue()!r}"]
    if status != 1 or said not in err.getvalue() or err.getvalue().count("\n") != 1:
        return [f"ended with {status}, saying {err.getvalue()!r}; expected 1 and {said!r}"]
    return []


def check_tools_test(image, digest, said, fixtures):
    """tools/test, in a tree of its own whose tools/install-deps only says
    that it ran: a diskette that the sum rules out ends it before that."""
    with tempfile.TemporaryDirectory(prefix="dosmaint-freedos-") as top:
        tree = os.path.join(top, "p")
        shutil.copytree(os.path.join(ROOT, "tools", "dospc"), os.path.join(tree, "tools", "dospc"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copy(os.path.join(ROOT, "tools", "test"), os.path.join(tree, "tools", "test"))
        fake = os.path.join(tree, "tools", "install-deps")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\necho install-deps ran\nexit 3\n")
        os.chmod(fake, 0o755)
        env = {k: v for k, v in os.environ.items()
               if k not in (freedos.VARIABLE, freedos.SHA256_VARIABLE)}
        env.update(required_values(image, digest, fixtures))
        done = subprocess.run([os.path.join(tree, "tools", "test")], env=env,
                              capture_output=True, text=True, timeout=60)
    output = done.stdout + done.stderr
    if said is None:
        return [] if done.returncode == 3 and "install-deps ran" in output else [
            f"ended with {done.returncode} before its first step: {output!r}"]
    if done.returncode != 1 or "install-deps ran" in output or \
            not output.startswith("tools/test: ") or said not in output:
        return [f"ended with {done.returncode}, saying {output!r}; expected 1 and "
                f"tools/test: ...{said}... before anything else"]
    return []


def check_ci_run():
    """.ci/run requires the diskette beside the checkout, with its sum, and
    runs tools/test alone."""
    with tempfile.TemporaryDirectory(prefix="dosmaint-ci-") as top:
        tree = os.path.join(top, "p")
        os.makedirs(os.path.join(tree, "tools"))
        shutil.copytree(os.path.join(ROOT, ".ci"), os.path.join(tree, ".ci"))
        fake = os.path.join(tree, "tools", "test")
        with open(fake, "w") as f:
            f.write(f'#!/bin/sh\necho "${freedos.VARIABLE}"\necho "${freedos.SHA256_VARIABLE}"\n')
        os.chmod(fake, 0o755)
        done = subprocess.run([os.path.join(tree, ".ci", "run")], capture_output=True, text=True,
                              timeout=60)
        got = done.stdout.split("\n")[:2]
        wanted = [os.path.join(top, "shared", "freedos", "freedos-720k.img"), CI_SHA256]
        got[:1] = [os.path.normpath(g) for g in got[:1]]
    if done.returncode != 0 or got != wanted:
        return [f"tools/test was given {got} (status {done.returncode}), expected {wanted}"]
    return []


# A small project whose one test boots the diskette as the real ones do
# (dospc.freedos.diskette), with tests/freedos.cmake.
PROBE = """from dospc import freedos
freedos.diskette()
"""
PROJECT = """cmake_minimum_required(VERSION 3.20)
project(freedos_probe NONE)
enable_testing()
include({module})
foreach(name Boots BootsToo)
  add_test(NAME ${{name}} COMMAND {python} ${{PROJECT_SOURCE_DIR}}/probe.py)
  set_tests_properties(${{name}} PROPERTIES ENVIRONMENT PYTHONPATH=${{PROJECT_SOURCE_DIR}}/tools)
  freedos_tests(${{name}})
endforeach()
"""
NOTE = "The tests labelled freedos are skipped here: " + freedos.MISSING

# The variables (a fixture's name, a sum), what ctest must say of each
# test, its exit status (8: a test failed) and what a failed test's output
# must be, one line, with no traceback.
PROJECT_CASES = [
    ("NeitherThere", None, None, "Skipped", 0, None),
    ("Found", "like-freedos", None, "Passed", 0, None),
    ("RequiredMissing", None, CI_SHA256, "Failed", 8,
     f"the FreeDOS boot diskette is required ({freedos.SHA256_VARIABLE} is set) and missing: "),
    ("RequiredOtherSum", "like-freedos", CI_SHA256, "Failed", 8, "has the sha256"),
    ("Unusable", "random", None, "Failed", 8, "is no FAT12 or FAT16 diskette image that boots"),
]


def check_project(image, digest, verdict, status, said, fixtures, cmake, ctest):
    """Its tests in a tree that has no ../shared/ beside it."""
    with tempfile.TemporaryDirectory(prefix="dosmaint-freedos-") as top:
        tree = os.path.join(top, "p")
        shutil.copytree(os.path.join(ROOT, "tools", "dospc"), os.path.join(tree, "tools", "dospc"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        with open(os.path.join(tree, "probe.py"), "w") as f:
            f.write(PROBE)
        with open(os.path.join(tree, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT.format(module=os.path.join(ROOT, "tests", "freedos.cmake"),
                                   python=sys.executable))
        env = {k: v for k, v in os.environ.items()
               if k not in (freedos.VARIABLE, freedos.SHA256_VARIABLE)}
        if image:
            env[freedos.VARIABLE] = fixtures[image]
        if digest:
            env[freedos.SHA256_VARIABLE] = digest
        build = os.path.join(tree, "build")
        subprocess.run([cmake, "-S", tree, "-B", build], check=True, capture_output=True)
        done = subprocess.run([ctest, "--test-dir", build, "-L", "freedos",
                               "--output-on-failure"], env=env, capture_output=True, text=True)
    output, errors = done.stdout + done.stderr, []
    verdicts = re.findall(r"Test +#\d+: \w+ \.+\s*(?:\*\*\*)?(\w+)", output)
    if verdicts != [verdict] * 2:
        errors.append(f"the tests: {verdicts}, expected {verdict} twice")
    if done.returncode != status:
        errors.append(f"ctest ended with {done.returncode}, expected {status}")
    notes = [line for line in output.split("\n") if line.startswith(NOTE)]
    if len(notes) != (verdict == "Skipped"):
        errors.append(f"ctest's output has {len(notes)} lines beginning {NOTE!r}")
    lines = [line for line in output.split("\n")
             if line.startswith("the FreeDOS boot diskette ") and said and said in line]
    if said and (len(lines) != 2 or "Traceback" in output):
        errors.append(f"the tests' output is not a line with {said!r} each")
    if errors:
        errors.append("ctest said:\n" + output.strip())
    return errors


def check_readme():
    """The README gives what ctest prints without the diskette."""
    with open(os.path.join(ROOT, "README.md")) as f:
        readme = " ".join(f.read().split())
    wanted = ["***Skipped", "The following tests did not run:", NOTE.rstrip(": "),
              freedos.VARIABLE, "KERNEL.SYS", "COMMAND.COM", "FreeDOS project's downloads",
              "../shared/freedos/freedos-720k.img", freedos.SHA256_VARIABLE]
    return [f"the README does not say {w!r}" for w in wanted if w not in readme]


def lookup_part(args):
    real = freedos.path() if os.path.isfile(freedos.path()) else None
    with tempfile.TemporaryDirectory(prefix="dosmaint-freedos-") as folder:
        fixtures = make_fixtures(folder, real)
        # In this process's environment, one at a time.
        results = [(f"Lookup.{name}", check_lookup(values, there, wanted, fixtures))
                   for name, values, there, wanted in LOOKUP_CASES]
        results += [(f"Missing.{name}", check_missing(values, words, skipped))
                    for name, values, words, skipped in MISSING_CASES]
        results += [("Missing.DosrunEndsWith127", check_dosrun_missing())]
        results += [(f"Refused.{case}", check_refused(name, words, fixtures, args.dos,
                                                      args.helpers))
                    for case, name, words in REFUSED_CASES]
        results += [("Usable.WhatBootingNeeds", check_usable(fixtures))]
        results += [(f"Required.{name}", check_required(image, digest, said, fixtures))
                    for name, image, digest, said in REQUIRED_CASES]
        # In processes of their own, side by side.
        checks = [(f"ToolsTest.{name}", lambda c=(image, digest, said): check_tools_test(
            *c, fixtures)) for name, image, digest, said in REQUIRED_CASES]
        checks += [("CiRun.RequiresTheSharedDiskette", check_ci_run)]
        checks += [(f"Project.{case[0]}", lambda c=case[1:]: check_project(
            *c, fixtures, args.cmake, args.ctest)) for case in PROJECT_CASES]
        with ThreadPoolExecutor(len(checks)) as pool:
            results += list(pool.map(lambda c: (c[0], c[1]()), checks))
    results.append(("Readme.SaysWhatCtestPrints", check_readme()))
    return [(name, errors) for name, errors in results if errors is not None]


def users_own(folder, real):
    """{name: path} of a user's own diskettes, made from the real one: a
    copy with a CONFIG of its own (FDCONFIG.SYS, which the kernel reads
    first, and its batch) and an AUTOEXEC.BAT; and a 1.44 MB diskette with
    the real one's boot code and files."""
    own = os.path.join(folder, "own.img")
    shutil.copyfile(real, own)
    texts = {"FDCONFIG.SYS": "SHELL=C:\\COMMAND.COM C:\\ /P=C:\\FDAUTO.BAT\n",
             "FDAUTO.BAT": "@ECHO OFF\nECHO FDAUTO> D:\\FD.TXT\nD:\\QEMUEXIT\n",
             "AUTOEXEC.BAT": "@ECHO OFF\nECHO AUTOEXEC> D:\\AE.TXT\nD:\\QEMUEXIT\n"}
    for name, text in texts.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("ascii"))
        mtools("mcopy", "-i", own, path, "::")
    big = os.path.join(folder, "big.img")
    mtools("mformat", "-C", "-f", "1440", "-i", big, "::")
    mtools("mcopy", "-i", real, "::KERNEL.SYS", "::COMMAND.COM", folder)
    mtools("mcopy", "-i", big, os.path.join(folder, "KERNEL.SYS"),
           os.path.join(folder, "COMMAND.COM"), "::")
    with open(real, "rb") as f:
        boot = f.read(512)
    # The jump and the boot code; the BIOS parameter block stays the new one's.
    with open(big, "r+b") as f:
        f.write(boot[:3])
        f.seek(0x3E)
        f.write(boot[0x3E:510])
    return {"OwnConfigAndAutoexec": own, "Diskette1440k": big}


def check_boots(image, helpers):
    before = sha256(image)
    with variables(**{freedos.VARIABLE: image}):
        result = run(Session(Machine("qemu"), helper_files(helpers, "BDADUMP"),
                             ["ECHO OURS> O.TXT"]))
    errors = []
    if sorted(result.files) != ["O.TXT"] or result.files["O.TXT"] != b"OURS\r\n":
        errors.append(f"files {sorted(result.files)} ({result.ended}), expected O.TXT alone, "
                      "from the session's own batch")
    if sha256(image) != before:
        errors.append(f"{image} was changed: the session must boot a copy")
    return errors


def boot_part(args):
    real, _ = freedos.diskette()  # missing: the line the tests are skipped on
    with tempfile.TemporaryDirectory(prefix="dosmaint-freedos-") as folder:
        return [(f"Boot.{name}", check_boots(image, args.helpers))
                for name, image in users_own(folder, real).items()]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--part", choices=("lookup", "boot"), default="lookup")
    parser.add_argument("--dos", required=True)
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--ctest", default="ctest")
    args = parser.parse_args()
    try:
        results = lookup_part(args) if args.part == "lookup" else boot_part(args)
    except NotInstalled as e:
        sys.stderr.write(f"{e}\n")
        return 1
    return report_cases(results)


if __name__ == "__main__":
    sys.exit(main())
