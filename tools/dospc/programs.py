"""Finding the host programs a session runs: on the PATH, or where their
Debian package put them. tools/install-deps counts a package as there by
the same look, so that once it says a program is installed, a session
finds it."""

import os
import shutil
import subprocess

# mkfs.fat is in sbin, which a user's PATH leaves out.
SBIN = ("/usr/sbin", "/sbin")
# Where dpkg-query is when the PATH leaves it out too.
DPKG_QUERY = ("dpkg-query", "/usr/bin/dpkg-query")


def _dpkg_query():
    for name in DPKG_QUERY:
        path = shutil.which(name)
        if path:
            return path
    return None


def find_command(command, package=None):
    """The path of `command`: on the PATH (or in sbin), else among the files
    of the Debian package `package`; None when it is in neither."""
    found = shutil.which(command, path=os.pathsep.join([os.environ.get("PATH", ""), *SBIN]))
    if found or not package or os.sep in command:
        return found
    dpkg = _dpkg_query()
    if not dpkg:
        return None
    listed = subprocess.run([dpkg, "-L", package], capture_output=True, text=True, check=False)
    for path in listed.stdout.splitlines():
        if os.path.basename(path) == command and os.path.isfile(path) and os.access(path,
                                                                                    os.X_OK):
            return path
    return None
