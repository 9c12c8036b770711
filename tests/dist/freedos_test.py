"""The FreeDOS diskette of third_party/freedos, which the package's sources
leave out: the line that says it is missing (its two files, their sums,
where they go, whence they come), the sums as its README gives them and as
the files have them, and what CTest makes of the tests that boot it
(tests/freedos.cmake): in a small project of their kind, skipped with that
line in a tree that does not hold the diskette in git, run where it is
there, and failed in a git tree that holds it but has lost it."""

import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from dospc import qemu
from dospc.paths import ROOT
from support.report import report_cases

DISKETTE = "third_party/freedos/freedos-720k.img"
README = os.path.join(ROOT, "third_party", "freedos", "README.md")
# What the missing line must name besides the paths and the sums.
ORIGIN = ("FreeDOS project", "kernel 2040", "FreeCOM 0.82 pl 3")

# A test that boots FreeDOS, as the real ones fail without the diskette:
# dospc's NotInstalled with its line.
PROBE = """from dospc import qemu
from dospc.session import NotInstalled
missing = qemu.diskette_missing()
if missing:
    raise NotInstalled(missing)
"""
PROJECT = """cmake_minimum_required(VERSION 3.20)
project(freedos_probe NONE)
enable_testing()
include({module})
add_test(NAME Boots COMMAND {python} ${{PROJECT_SOURCE_DIR}}/probe.py)
set_tests_properties(Boots PROPERTIES ENVIRONMENT PYTHONPATH=${{PROJECT_SOURCE_DIR}}/tools)
freedos_tests(Boots)
"""


def readme_sums():
    with open(README) as f:
        return dict(re.findall(r"^\| `([^`]+)` \|.*\| `([0-9a-f]{64})` \|$", f.read(), re.M))


def check_readme():
    """The sums and versions that the line gives are the README's."""
    sums, errors = readme_sums(), []
    for name, digest in ((os.path.basename(DISKETTE), qemu.FREEDOS_SHA256),
                         (qemu.FREEDOS_LICENSE, qemu.FREEDOS_LICENSE_SHA256)):
        if sums.get(name) != digest:
            errors.append(f"dospc.qemu gives {name} the sha256 {digest}, the README "
                          f"{sums.get(name)}")
    with open(README) as f:
        readme = " ".join(f.read().split())
    for version in ("build 2040", "FreeCOM 0.82 pl 3"):
        if version not in readme:
            errors.append(f"the README does not say {version!r}")
    return errors


def check_files():
    """Where the diskette and its licence are there, they have those sums;
    None where neither is."""
    folder = os.path.dirname(qemu.FREEDOS_IMAGE)
    errors, checked = [], 0
    for name, digest in ((os.path.basename(qemu.FREEDOS_IMAGE), qemu.FREEDOS_SHA256),
                         (qemu.FREEDOS_LICENSE, qemu.FREEDOS_LICENSE_SHA256)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            print(f"[NOT RUN] Files.Sums: no {path}")
            continue
        checked += 1
        with open(path, "rb") as f:
            actual = hashlib.sha256(f.read()).hexdigest()
        if actual != digest:
            errors.append(f"{path} has the sha256 {actual}, not {digest}")
    return errors if checked else None


def check_line():
    """One line with both files, their sums, the folder and the origin."""
    saved = qemu.FREEDOS_IMAGE
    qemu.FREEDOS_IMAGE = "/nowhere/third_party/freedos/freedos-720k.img"
    try:
        line = qemu.diskette_missing()
    finally:
        qemu.FREEDOS_IMAGE = saved
    wanted = ("/nowhere/third_party/freedos/freedos-720k.img", qemu.FREEDOS_SHA256,
              qemu.FREEDOS_LICENSE, qemu.FREEDOS_LICENSE_SHA256, *ORIGIN)
    if not line or "\n" in line or not all(w in line for w in wanted):
        return [f"said {line!r}, expected one line with {wanted}"]
    return []


def git(tree, *args):
    subprocess.run(["git", "-C", tree, *args], check=True, capture_output=True)


def run_project(kind, cmake, ctest):
    """Makes a small project of `kind` (untracked-missing, untracked-present,
    git-untracked, git-holds-missing), runs its test through ctest -L freedos
    and returns (ctest's exit status, its output, the tree's image path)."""
    with tempfile.TemporaryDirectory(prefix="dosmaint-freedos-") as tree:
        shutil.copytree(os.path.join(ROOT, "tools", "dospc"), os.path.join(tree, "tools", "dospc"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        with open(os.path.join(tree, "probe.py"), "w") as f:
            f.write(PROBE)
        with open(os.path.join(tree, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT.format(module=os.path.join(ROOT, "tests", "freedos.cmake"),
                                   python=sys.executable))
        image = os.path.join(tree, DISKETTE)
        os.makedirs(os.path.dirname(image))
        if kind.startswith("git"):
            git(tree, "init", "-q")
            git(tree, "add", "CMakeLists.txt")
        if kind in ("untracked-present", "git-holds-missing"):
            with open(image, "wb") as f:
                f.write(bytes(737280))
        if kind == "git-holds-missing":
            git(tree, "add", DISKETTE)
            os.remove(image)
        build = os.path.join(tree, "build")
        subprocess.run([cmake, "-S", tree, "-B", build], check=True, capture_output=True)
        done = subprocess.run([ctest, "--test-dir", build, "-L", "freedos"],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr, image


# The kind of tree, what ctest must say of the test, and its exit status
# (8: a test failed). A skipped test is followed by the note at ctest's end.
PROJECT_CASES = [
    ("untracked-missing", "Skipped", 0),
    ("untracked-present", "Passed", 0),
    ("git-untracked", "Skipped", 0),
    ("git-holds-missing", "Failed", 8),
]


def check_project(kind, verdict, status, cmake, ctest):
    """The errors, or None where the case cannot run (no git)."""
    if kind.startswith("git") and shutil.which("git") is None:
        print(f"[NOT RUN] Project.{kind}: no git on this machine")
        return None
    code, output, image = run_project(kind, cmake, ctest)
    errors = []
    result = re.search(r"Test +#1: Boots \.+\s*(?:\*\*\*)?(\w+)", output)
    if not result or result.group(1) != verdict:
        errors.append(f"the test {result.group(1) if result else 'did not run'}, expected "
                      f"{verdict}")
    if code != status:
        errors.append(f"ctest ended with {code}, expected {status}")
    noted = f"The tests labelled freedos are skipped here: the FreeDOS boot diskette is " \
            f"missing: it belongs at {image} (sha256 {qemu.FREEDOS_SHA256})"
    if (noted in output) != (verdict == "Skipped"):
        errors.append(f"ctest's output {'has' if noted in output else 'lacks'} the line "
                      f"{noted!r}...")
    if errors:
        errors.append("ctest said:\n" + output.strip())
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--ctest", default="ctest")
    args = parser.parse_args()
    results = [("Readme.SumsAndVersions", check_readme()), ("Files.Sums", check_files()),
               ("Line.NamesFilesSumsPlaceOrigin", check_line())]
    with ThreadPoolExecutor(len(PROJECT_CASES)) as pool:
        results += pool.map(lambda case: (f"Project.{case[0]}", check_project(
            *case, args.cmake, args.ctest)), PROJECT_CASES)
    return report_cases([(name, errors) for name, errors in results if errors is not None])


if __name__ == "__main__":
    sys.exit(main())
