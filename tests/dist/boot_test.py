"""Each diskette image left in drive A: at a restart, with nothing else in
the PC (QEMU with SeaBIOS, no hard disk, no network): its boot sector says
that it is not a bootable disk and waits for a key; a key makes the BIOS try
to boot again, once, and the message comes back and waits again. The test
reads the text screen from video memory and presses the key through QEMU's
monitor (QMP, on QEMU's standard input and output)."""

import argparse
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from dospc.disks import FLOPPY_SIZES
from dospc.qemu import AUTO_DRIVES, FLOPPY_DRIVE_TYPES, QEMU

# Each image in the drive QEMU fits for its size, as a session does.
IMAGES = {f"dosmaint-{kb}k.img": FLOPPY_DRIVE_TYPES[AUTO_DRIVES[kb]] for kb in FLOPPY_SIZES}
TEXT_SCREEN, COLUMNS, ROWS = 0xB8000, 80, 25
STEP_SECONDS = 20  # the longest wait for one screen (about 0.3 s normally)
# How long the screen must stay as it is: a PC that boots again by itself
# does so many times in this while (SeaBIOS prints "Booting from ..." each
# time).
SETTLE_SECONDS = 1.5
BOOTING = re.compile(r"^Booting from Floppy")
NOT_SYSTEM = re.compile(r"not a (bootable|system) disk", re.I)
KEY = re.compile(r"press any key", re.I)


class Qemu:
    """One PC booting `image` from drive A:, driven through QMP."""

    def __init__(self, image, drive_type, scratch):
        self.dump = os.path.join(scratch, "screen.bin")
        args = [QEMU, "-machine", "pc", "-accel", "tcg", "-nodefaults", "-m", "16",
                "-vga", "std", "-display", "none", "-boot", "order=a",
                "-drive", f"if=none,id=floppy,format=raw,readonly=on,file={image}",
                "-device", f"floppy,unit=0,drive=floppy,drive-type={drive_type}",
                "-qmp", "stdio"]
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.replies = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self._reply()  # the greeting
        self.execute("qmp_capabilities")

    def _read(self):
        for line in self.process.stdout:
            self.replies.put(json.loads(line))
        self.replies.put(None)

    def _reply(self):
        try:
            reply = self.replies.get(timeout=STEP_SECONDS)
        except queue.Empty:
            raise RuntimeError(f"QEMU did not answer in {STEP_SECONDS} s") from None
        if reply is None:
            raise RuntimeError(f"QEMU ended: {self.process.stderr.read().decode(errors='replace')}")
        return reply

    def execute(self, command, **arguments):
        self.process.stdin.write((json.dumps({"execute": command, "arguments": arguments})
                                  + "\n").encode())
        self.process.stdin.flush()
        while True:
            reply = self._reply()
            if "event" in reply:
                continue
            if "error" in reply:
                raise RuntimeError(f"QMP {command}: {reply['error']}")
            return reply["return"]

    def screen(self):
        """The text screen's rows, blanks at their ends left out."""
        self.execute("pmemsave", val=TEXT_SCREEN, size=COLUMNS * ROWS * 2, filename=self.dump)
        with open(self.dump, "rb") as f:
            text = f.read()[::2].decode("cp437")
        return [text[r * COLUMNS:(r + 1) * COLUMNS].rstrip() for r in range(ROWS)]

    def wait_for(self, condition):
        deadline = time.monotonic() + STEP_SECONDS
        while True:
            screen = self.screen()
            if condition(screen) or time.monotonic() > deadline:
                return screen
            time.sleep(0.05)

    def close(self):
        try:
            self.execute("quit")
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()  # this QEMU alone, by its process id
            self.process.wait()


def counts(screen):
    """(boot attempts, not-a-system-disk messages, key prompts) on the screen."""
    return tuple(sum(1 for line in screen if pattern.search(line))
                 for pattern in (BOOTING, NOT_SYSTEM, KEY))


def shown(screen):
    return " | ".join(line for line in screen if line)


def check_image(path, drive_type):
    """[] when the image behaves as a data diskette, else what it did."""
    name = os.path.basename(path)
    with tempfile.TemporaryDirectory(prefix="dosmaint-boot-") as scratch:
        pc = Qemu(path, drive_type, scratch)
        try:
            for attempts in (1, 2):
                pc.wait_for(lambda s: counts(s)[1:] >= (attempts, attempts))
                time.sleep(0.2)  # the rest of the message's last line
                screen = pc.screen()
                time.sleep(SETTLE_SECONDS)
                settled = pc.screen()
                if counts(settled) != (attempts,) * 3 or settled != screen:
                    what = "at the start" if attempts == 1 else "after a key"
                    return [f"{name}: {what}, expected {attempts} boot(s) from the diskette, each "
                            f"saying that it is not a bootable disk and to press a key, and the "
                            f"screen to stay so; it shows: {shown(settled)}"]
                if attempts == 1:
                    pc.execute("send-key", keys=[{"type": "qcode", "data": "ret"}])
        except RuntimeError as e:
            return [f"{name}: {e}"]
        finally:
            pc.close()
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dist", required=True, help="build/dist, the images")
    args = parser.parse_args()
    if shutil.which(QEMU) is None:
        print(f"{QEMU} is not installed: run tools/install-deps "
              "(Debian package qemu-system-x86, which brings SeaBIOS)")
        return 1
    images = [os.path.join(args.dist, name) for name in IMAGES]
    with ThreadPoolExecutor(len(images)) as pool:
        results = list(pool.map(check_image, images, IMAGES.values()))
    errors = [e for result in results for e in result]
    for error in errors:
        print("    " + error)
    for name, result in zip(IMAGES, results):
        print(f"[{'  OK  ' if not result else 'FAILED'}] {name} boots as a data diskette")
    passed = sum(1 for result in results if not result)
    print(f"{passed} passed, {len(results) - passed} failed")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
