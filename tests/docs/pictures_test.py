"""The README's pictures: each is made again by the tools/dosrun command the
README gives beside it, and must match the committed PNG pixel for pixel,
but for the character cell under the blinking cursor."""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import dosrun_cli
from dospc.paths import ROOT
from support.report import report_cases

TEXT_COLUMNS, TEXT_ROWS = 80, 25
# A line of the README that made a picture: the command in backticks.
COMMAND = re.compile(r"`(tools/dosrun [^`]*--screenshot (docs/[\w.-]+\.png)[^`]*)`")


def pixels(node_modules, path):
    """(width, height, RGBA bytes) of a PNG, decoded by pngjs."""
    out = subprocess.run(["node", os.path.join(ROOT, "tools", "node", "png_pixels.js"),
                          node_modules, path], capture_output=True, check=True).stdout
    header, _, data = out.partition(b"\n")
    width, height = (int(n) for n in header.split())
    if len(data) != width * height * 4:
        raise ValueError(f"{path}: {len(data)} bytes of pixels for {width} x {height}")
    return width, height, data


def differences(got, expected, cursor):
    """Pixels that differ outside the cursor's character cell."""
    width, height, pixels = got
    if (width, height) != expected[:2]:
        return [f"{width} x {height} pixels, expected {expected[0]} x {expected[1]}"]
    cell_width, cell_height = width // TEXT_COLUMNS, height // TEXT_ROWS
    row, column = cursor
    wrong = []
    for y in range(height):
        line = slice(y * width * 4, (y + 1) * width * 4)
        if pixels[line] == expected[2][line]:
            continue
        for x in range(width):
            i = (y * width + x) * 4
            in_cursor = y // cell_height == row and x // cell_width == column
            if pixels[i:i + 4] != expected[2][i:i + 4] and not in_cursor:
                wrong.append((x, y))
    if wrong:
        return [f"{len(wrong)} pixels differ, the first at (x, y) {wrong[0]}"]
    return []


def check_picture(command, picture, args):
    argv = shlex.split(command)[1:]
    with tempfile.TemporaryDirectory(prefix="dosmaint-picture-") as scratch:
        made = os.path.join(scratch, "picture.png")
        argv[argv.index(picture)] = made
        options = dosrun_cli.parse_command_line(argv)
        _, _, cursor = dosrun_cli.run_program(options, args.dos, args.helpers)
        if not os.path.exists(made):
            return ["the command wrote no picture"]
        return differences(pixels(args.node_modules, made),
                           pixels(args.node_modules, os.path.join(ROOT, picture)), cursor)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dos", required=True, help="build/dos, the programs")
    parser.add_argument("--helpers", required=True, help="the DOS test helpers")
    parser.add_argument("--node-modules", required=True, help="build/node/dosbox-x/node_modules")
    args = parser.parse_args()
    with open(os.path.join(ROOT, "README.md")) as f:
        commands = COMMAND.findall(f.read())
    with ThreadPoolExecutor(max(1, len(commands))) as pool:
        results = list(pool.map(
            lambda c: (f"Picture.{os.path.basename(c[1])}", check_picture(*c, args)),
            commands))
    if not commands:
        results = [("Picture.README", ["the README names no picture made by tools/dosrun"])]
    return report_cases(results)


if __name__ == "__main__":
    sys.exit(main())
