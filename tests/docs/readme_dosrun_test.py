"""The README's tools/dosrun options and exit statuses: what it says of each
option is what --help says (so a processor or card added to an emulator's
record shows where the README lags), it lists no option --help does not
have, and it names dosrun's own exit statuses."""

import os
import re
import sys

import dosrun_cli
from dospc.paths import ROOT
from support.report import report_cases

OPTION = re.compile(r"^    (--[\w-]+)(?: [A-Z][\w.]*)?(.*)$")
CONTINUED = re.compile(r"^ {15,}\S")


def words(text):
    return " ".join(text.split())


def option_texts(readme):
    """{--option: its text} from the README's indented option list."""
    texts, current = {}, None
    for line in readme.split("\n"):
        m = OPTION.match(line)
        if m:
            current = m.group(1)
            texts[current] = m.group(2)
        elif current and CONTINUED.match(line):
            texts[current] += " " + line
        else:
            current = None
    return {option: words(text) for option, text in texts.items()}


def main():
    with open(os.path.join(ROOT, "README.md")) as f:
        readme = f.read()
    texts = option_texts(readme)
    results = []
    for option, help_text in dosrun_cli.option_help().items():
        said = texts.get(f"--{option}")
        errors = [] if said is not None and words(help_text) in said else [
            f"the README says {said!r}\n--help says {help_text!r}"]
        results.append((f"Option.{option}", errors))
    stale = sorted(set(texts) - {f"--{option}" for option in dosrun_cli.option_help()})
    results.append(("Option.NoneBeyondHelp", [f"the README lists {stale}, which --help has not"]
                    if stale else []))
    for name in ("FAILED", "DID_NOT_RUN", "NOT_INSTALLED"):
        code = getattr(dosrun_cli, name)
        results.append((f"ExitStatus.{name}", [] if f"\n- {code}: " in readme else [
            f"the README does not list exit status {code}"]))
    return report_cases(results)


if __name__ == "__main__":
    sys.exit(main())
