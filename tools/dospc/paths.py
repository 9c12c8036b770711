"""Where the project's files are: the tree's root, found once, and what the
session library looks for under it."""

import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
BUILD = os.path.join(ROOT, "build")
