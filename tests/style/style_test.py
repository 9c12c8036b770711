"""The sources keep the house style: every C++ file as .clang-format lays it
out (clang-format), every Python file as .flake8 has it (flake8). The files
are those git tracks, or, outside a git checkout, those of the tree but the
build folders."""

import argparse
import configparser
import os
import shutil
import subprocess

CPP_SUFFIXES = (".cpp", ".cc", ".h", ".hpp")
# What each check runs, and the Debian package that brings it.
TOOLS = {"cpp": ("clang-format", "clang-format"), "python": ("flake8", "flake8")}
NAMING_PLUGIN = ("pep8-naming", "python3-pep8-naming")


def source_files(root):
    """The tree's files, relative to root."""
    if os.path.exists(os.path.join(root, ".git")) and shutil.which("git"):
        listing = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                                 capture_output=True).stdout
        # A tracked file deleted from the tree is not checked.
        return [name for name in listing.decode().split("\0")
                if name and os.path.isfile(os.path.join(root, name))]
    names = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders
                               if not (s == ".git" or s.startswith("build")))
        names += [os.path.relpath(os.path.join(folder, f), root) for f in sorted(files)]
    return names


def is_python(root, name):
    """A .py file, or a script whose first line runs python."""
    if name.endswith(".py"):
        return True
    path = os.path.join(root, name)
    if not os.path.isfile(path) or os.path.splitext(name)[1]:
        return False
    with open(path, "rb") as f:
        first = f.readline()
    return first.startswith(b"#!") and b"python" in first


def naming_selected(root):
    """Whether .flake8 selects pep8-naming's checks (N)."""
    config = configparser.ConfigParser()
    config.read(os.path.join(root, ".flake8"))
    codes = ",".join(config.get("flake8", key, fallback="") for key in ("select", "extend-select"))
    return any(code.strip().startswith("N") for code in codes.split(","))


def what_is_missing(root, language):
    """One line naming the package to install, or None."""
    tool, package = TOOLS[language]
    if shutil.which(tool) is None:
        return f"{tool} is not installed: run tools/install-deps (Debian package {package})"
    if language == "python" and naming_selected(root):
        version = subprocess.run([tool, "--version"], capture_output=True, text=True).stdout
        if NAMING_PLUGIN[0] not in version:
            return (f"{NAMING_PLUGIN[0]} is not installed: run tools/install-deps "
                    f"(Debian package {NAMING_PLUGIN[1]})")
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True)
    parser.add_argument("--language", required=True, choices=sorted(TOOLS))
    args = parser.parse_args()
    missing = what_is_missing(args.root, args.language)
    if missing:
        print(missing)
        return 1
    names = source_files(args.root)
    if args.language == "cpp":
        names = [n for n in names if n.endswith(CPP_SUFFIXES)]
        command = ["clang-format", "--dry-run", "--Werror"]
    else:
        names = [n for n in names if is_python(args.root, n)]
        command = ["flake8"]
    if not names:
        print(f"no {args.language} files in {args.root}")
        return 1
    # Names relative to the root: the findings read as the tree's paths, and
    # flake8 finds .flake8 there.
    status = subprocess.run(command + names, cwd=args.root).returncode
    verdict = "all in the house style" if status == 0 else "not all in the house style (above)"
    print(f"{len(names)} {args.language} files checked: {verdict}")
    return 1 if status else 0


if __name__ == "__main__":
    raise SystemExit(main())
