"""The README's "See it work": each transcript there is what tools/dosrun
prints for the command above it, run again now, standard output and
standard error, its exit status where the README gives one ("$ echo $?")."""

import argparse
import os
import re
import shlex
import sys
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass

import dosrun_cli
from dospc.paths import ROOT
from support.report import report_cases

SECTION = "### See it work"
PROMPT = "$ tools/dosrun "
# What differs from run to run: the emulator's process id.
PROCESS = re.compile(r"\(process \d+\)")
# A session that the README shows stopped at its time limit is stopped here
# at this one, not at dosrun's own (the README's): it need not wait that
# out. Every other session has dosrun's.
HUNG_TIME_LIMIT = 4  # seconds


@dataclass
class Transcript:
    argv: list
    shown: list    # the README's lines after the command; "..." stands for lines left out
    status: int = 0


def transcripts(readme):
    """The section's transcripts: its indented blocks that start with a
    tools/dosrun command."""
    section = readme.split(SECTION, 1)[1].split("\n## ", 1)[0].split("\n###", 1)[0]
    found, current = [], None
    for line in section.split("\n"):
        if line.startswith("    " + PROMPT):
            current = Transcript(shlex.split(line[len("    " + PROMPT):]), [])
            found.append(current)
        elif current and line.startswith("    $ echo $?"):
            current.status = None  # the next line
        elif current and current.status is None:
            current.status = int(line.strip())
            current = None
        elif current and (line.startswith("    ") or not line):
            current.shown.append(line[4:])
        else:
            current = None
    for t in found:
        while t.shown and not t.shown[-1]:
            t.shown.pop()
    return found


def matches(shown, printed):
    """`printed` holds `shown` line for line, "..." at its start standing
    for any lines."""
    if shown and shown[0] == "...":
        tail = len(shown) - 1
        return len(printed) >= tail and printed[len(printed) - tail:] == shown[1:]
    return printed == shown


def check(transcript, dos, helpers):
    """Runs the command as main() does, without swapping sys.stdout (the
    transcripts run side by side): its output and its failure's text."""
    own = f"{dosrun_cli.THEN_LIMIT} s"
    hangs = any(f"time limit of {own}" in line for line in transcript.shown)
    out, status, err = dosrun_cli.run_or_failure(
        dosrun_cli.parse_command_line(transcript.argv), dos, helpers,
        HUNG_TIME_LIMIT if hangs else None)
    printed = [PROCESS.sub("(process N)", line) for line in (out + err).split("\n")[:-1]]
    limit = f"{HUNG_TIME_LIMIT if hangs else dosrun_cli.THEN_LIMIT} s"
    shown = [PROCESS.sub("(process N)", line).replace(f"time limit of {own}",
                                                      f"time limit of {limit}")
             .replace(f"within {own}", f"within {limit}")
             for line in transcript.shown]
    errors = [] if status == transcript.status else [
        f"exit status {status}, the README says {transcript.status}"]
    if not matches(shown, printed):
        errors.append("printed:\n" + "\n".join(printed) + "\nthe README shows:\n"
                      + "\n".join(shown))
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dos", required=True, help="build/dos, the programs")
    parser.add_argument("--helpers", required=True, help="the DOS test helpers")
    args = parser.parse_args()
    with open(os.path.join(ROOT, "README.md")) as f:
        found = transcripts(f.read())
    if not found:
        return report_cases([("SeeItWork.Transcripts", ["the README shows none"])])
    with ThreadPoolExecutor(len(found)) as pool:
        results = list(pool.map(
            lambda n: (f"SeeItWork.Transcript{n + 1}", check(found[n], args.dos, args.helpers)),
            range(len(found))))
    return report_cases(results)


if __name__ == "__main__":
    sys.exit(main())
