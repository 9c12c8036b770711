"""tools/stack_depth.py on small disassemblies, written as objdump prints
them: the depth it finds, and the code it refuses to size."""

import unittest

import stack_depth

STACK_TOP = 0x2000


def listing(functions):
    """objdump's text for {name: [instruction, ...]}, the functions laid
    out from 100h on, each instruction two bytes long."""
    lines, address = [], 0x100
    for name, body in functions.items():
        lines.append(f"{address:08x} <{name}>:")
        for instruction in body:
            lines.append(f" {address:x}:\t{instruction}")
            address += 2
    return "\n".join(lines)


def address(functions, name):
    address = 0x100
    for other, body in functions.items():
        if other == name:
            return address
        address += 2 * len(body)
    raise KeyError(name)


def program(main, **others):
    """_start switches to the stack and jumps to Main; `others` follow."""
    functions = {"_start": ["cli", "pushfw", "popfw", f"movl   ${STACK_TOP:#x},%esp",
                            "jmpw   MAIN"], "Main": main, **others}
    text = listing(functions)
    for name in functions:
        text = text.replace(f"{name.upper()}\n", f"{address(functions, name):x} <{name}>\n")
        if text.endswith(name.upper()):
            text = text[: -len(name)] + f"{address(functions, name):x} <{name}>"
    return text


def depth_of(text, memory=None):
    instructions, symbols = stack_depth.parse_disassembly(text)
    return stack_depth.deepest(instructions, symbols, 0x100, STACK_TOP, memory)


def table(address, *entries):
    """Memory holding 4-byte entries from `address` on."""
    data = b"".join(entry.to_bytes(4, "little") for entry in entries)
    return {address + i: byte for i, byte in enumerate(data)}


CASES = [
    # (name, program, deepest bytes, names on the deepest path)
    ("PushesAndFrame", program(["pushl  %ebx", "pushw  %es", "subl   $0x10,%esp",
                                "addl   $0x10,%esp", "popw   %es", "popl   %ebx", "int    $0x21"]),
     22, ["Main"]),
    ("CallAddsReturnAddress",
     program(["pushl  %esi", "calll  LEAF", "popl   %esi", "int    $0x21"],
             Leaf=["pushal", "popal", "retl"]),
     4 + 4 + 32, ["Main", "Leaf"]),
    ("DeeperBranchCounts",
     program(["cmpb   $0x1,%al", "je     SHALLOW", "calll  DEEP", "int    $0x21"],
             Shallow=["calll  LEAF", "int    $0x21"],
             Deep=["subl   $0x100,%esp", "addl   $0x100,%esp", "retl"],
             Leaf=["pushl  %eax", "popl   %eax", "retl"]),
     4 + 0x100, ["Main", "Deep"]),
    ("TailJumpKeepsDepth",
     program(["pushl  %ebx", "calll  OUTER", "int    $0x21"],
             Outer=["pushl  %ebp", "popl   %ebp", "jmp    INNER"],
             Inner=["subl   $0x20,%esp", "addl   $0x20,%esp", "retl"]),
     4 + 4 + 0x20, ["Main", "Outer", "Inner"]),
    ("CallThatDoesNotReturnEndsThePath",
     program(["calll  EXIT"], Exit=["int    $0x21"],
             After=["subl   $0x400,%esp", "addl   $0x400,%esp", "retl"]),
     4, ["Main", "Exit"]),
    ("SpKeptAcrossDosCall",
     program(["pushw  %ds", "movw   %sp,%cs:0x500", "int    $0x21", "movw   %cs:0x500,%sp",
              "popw   %ds", "int    $0x21"]),
     2, ["Main"]),
    # A glove box: SP kept through a far call to a handler, the upper half of
    # ESP cleared, the registers stored and dropped.
    ("GloveBox",
     program(["pushal", "movw   %sp,%cs:0x500", "pushfw", "lcallw *%cs:0x504",
              "movw   %cs:0x500,%sp", "pushfw", "pushw  %ax", "movzwl %sp,%esp",
              "addw   $0x4,%sp", "popal", "int    $0x21"]),
     32 + 4, ["Main"]),
    ("LeaMovesTheStack",
     program(["leal   -0x30(%esp),%esp", "leal   0x30(%esp),%esp", "int    $0x21"]),
     0x30, ["Main"]),
    ("NothingBeforeTheSwitch", program(["int    $0x21"]), 0, []),
]

REFUSED = [
    # (name, program, words of the error)
    ("Recursion", program(["calll  MAIN", "int    $0x21"]), "recursion"),
    ("IndirectCall", program(["calll  *%eax", "int    $0x21"]), "indirect"),
    ("IndirectJump", program(["jmp    *%eax"]), "indirect"),
    ("JumpTableWithoutEntries", program(["jmpw   *0x300(,%eax,4)"]), "table"),
    # Main starts at 10Ah; 110h is inside it, past both paths.
    ("DepthDiffersByPath", program(["je     110", "pushl  %eax", "jmp    110", "int    $0x21"]),
     "stack depths"),
    ("ReturnsWithBytesPushed", program(["calll  LEAF", "int    $0x21"],
                                       Leaf=["pushl  %eax", "retl"]), "still pushed"),
    ("UnsizedWrite", program(["movl   %esi,%esp", "int    $0x21"]), "cannot be sized"),
    ("SubByRegister", program(["subl   %eax,%esp", "int    $0x21"]), "cannot size"),
    ("FramePointer", program(["leave", "retl"]), "cannot be sized"),
]


class DeepestPath(unittest.TestCase):
    def test_cases(self):
        for name, text, depth, path in CASES:
            with self.subTest(name):
                found, calls = depth_of(text)
                self.assertEqual(found, depth)
                self.assertEqual([function for function, _ in calls], path)

    def test_path_gives_each_function_its_depth_on_entry(self):
        _, calls = depth_of(program(["pushl  %ebx", "calll  OUTER", "int    $0x21"],
                                    Outer=["pushl  %ebp", "calll  LEAF", "popl   %ebp", "retl"],
                                    Leaf=["pushw  %ax", "popw   %ax", "retl"]))
        self.assertEqual(calls, [("Main", 0), ("Outer", 8), ("Leaf", 16)])

    def test_jump_table_entries_within_the_function(self):
        # Main at 10Ah: the table sends it to 10Ch (4 bytes deep) and 112h
        # (40h deep); 9999h lies outside Main and ends the table.
        text = program(["jmpw   *0x300(,%eax,4)", "pushl  %eax", "popl   %eax", "retl",
                        "subl   $0x40,%esp", "addl   $0x40,%esp", "int    $0x21"])
        self.assertEqual(depth_of(text, table(0x300, 0x10C, 0x112, 0x9999))[0], 0x40)
        self.assertEqual(depth_of(text, table(0x300, 0x10C, 0x9999, 0x112))[0], 4)

    def test_stack_moved_elsewhere_is_not_counted(self):
        # The start-up's report of too little memory runs on a stack in the
        # PSP: nothing of it is the program's stack, but a call there is
        # still refused.
        elsewhere = f"${STACK_TOP:#x},%esp", "$0x100,%sp"
        text = program(["pushw  %ax", "int    $0x21"]).replace(*elsewhere)
        self.assertEqual(depth_of(text), (0, []))
        text = program(["callw  LEAF", "int    $0x21"], Leaf=["retw"]).replace(*elsewhere)
        with self.assertRaisesRegex(stack_depth.StackError, "before the stack switch"):
            depth_of(text)

    def test_sixteen_bit_frame_and_targets(self):
        # A frame through BP, as hand assembly sets one up, and call targets
        # as objdump prints them for a flat binary (0x before the address).
        text = program(["pushw  %si", "callw  FRAME", "popw   %si", "int    $0x21"],
                       Frame=["pushw  %bp", "movw   %sp,%bp", "subw   $0x6,%sp",
                              "movw   %bp,%sp", "popw   %bp", "retw"])
        text = text.replace("callw  ", "callw  0x")
        found, calls = depth_of(text)
        self.assertEqual(found, 2 + 2 + 2 + 6)
        self.assertEqual([function for function, _ in calls], ["Main", "Frame"])

    def test_refused(self):
        for name, text, words in REFUSED:
            with self.subTest(name):
                with self.assertRaisesRegex(stack_depth.StackError, words):
                    depth_of(text)


if __name__ == "__main__":
    unittest.main()
