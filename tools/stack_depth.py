#!/usr/bin/env python3
"""The deepest stack use of a DOS program, from its linked ELF.

Disassembles the program (objdump, 16-bit mode with operand suffixes; the
functions' places from its symbols) and follows its control flow from the
start-up's switch to its own stack (`mov $stack_top, %esp`): within
a function every push, pop and adjustment of SP counts, and a call adds its
return address and the callee's own deepest use. Each instruction's depth
must be the same on every path that reaches it. A path that moves the stack
elsewhere before the switch (the start-up's report of too little memory)
is not counted. A switch's jump goes to each entry of its table that lies
within the function. Other indirect calls and jumps, recursion and writes to
SP that it cannot size stop the count with an error rather than give a
figure that could be short.

With --check it fails where the stack that the link reserved (stack_top -
stack_bottom: com.ld's, or the program's STACK_SIZE) is smaller than that depth plus the
room that interrupts take on the program's stack (--interrupt-room), and
where the program's memory (memory_end) does not fit its segment.
"""

import argparse
import os
import re
import subprocess
import sys

# What an instruction does to the stack, by mnemonic (objdump's suffixes).
PUSHES = {"pushw": 2, "pushl": 4, "pushfw": 2, "pushfl": 4, "pushaw": 16, "pushal": 32,
          "popw": -2, "popl": -4, "popfw": -2, "popfl": -4, "popaw": -16, "popal": -32}
CALLS = {"callw": 2, "calll": 4}
JUMPS = {"jmp", "jmpw", "jmpl"}
ENDS = {"retw", "retl", "lretw", "lretl", "iretw", "iretl", "hlt", "ud2"}
CONDITIONAL = re.compile(r"j(n?[abcegloszp]e?|n?[abgl]e|cxz|ecxz|po|pe)$|loopn?[ez]?[wl]?$")
STACK_POINTER = ("%esp", "%sp")

INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\t(\S+)\s*(.*)$")
SYMBOL = re.compile(r"^([0-9a-f]+) <(.+)>:$")
TARGET = re.compile(r"^(?:0x)?([0-9a-f]+)(?: <.*>)?$")
IMMEDIATE = re.compile(r"^\$(0x[0-9a-f]+|\d+),")
JUMP_TABLE = re.compile(r"^\*(0x[0-9a-f]+)\(,%e[a-z]{2},4\)$")  # a switch's jump


class StackError(Exception):
    pass


# Labels that only mark a place in the start-up's code, not a function.
BOUNDARIES = {"processor_checked", "start_up_end"}
# Where a .COM's image lies in its segment: the PSP is before it.
ORIGIN = 0x100
# The top of the memory a .COM may use: its segment, less the 16 bytes of
# the paragraph that DOS's memory arena needs behind a 64 KiB block.
SEGMENT_END = 0xFFF0


def disassemble(elf, objdump="objdump"):
    """The code of the linked program `elf`, as objdump prints it, parsed
    (see parse_disassembly)."""
    text = subprocess.run([objdump, "-d", "-w", "-C", "--no-show-raw-insn", "-m", "i386",
                           "-M", "i8086,suffix", elf],
                          check=True, capture_output=True, text=True).stdout
    return parse_disassembly(text)


def parse_disassembly(text):
    """(instructions, symbols): address -> (mnemonic, operands, next
    address), and address -> name of each label objdump prints."""
    instructions, symbols, last = {}, {}, None
    for line in text.splitlines():
        if m := SYMBOL.match(line):
            symbols[int(m.group(1), 16)] = m.group(2)
        elif m := INSTRUCTION.match(line):
            address = int(m.group(1), 16)
            mnemonic, operands = m.group(2), re.split(r"\s+#", m.group(3))[0].strip()
            if mnemonic in ("rep", "repz", "repnz", "lock", "data16", "addr32", "cs", "ds",
                            "es", "fs", "gs", "ss") and operands:
                mnemonic, _, operands = operands.partition(" ")
                operands = operands.strip()
            # objdump's ".s" marks the other of an instruction's two
            # encodings (the operands' order swapped): the same instruction.
            mnemonic = mnemonic.removesuffix(".s")
            instructions[address] = [mnemonic, operands, None]
            if last is not None:
                instructions[last][2] = address
            last = address
    return instructions, symbols


def memory(elf, objdump="objdump"):
    """The bytes of the program's sections, address -> byte."""
    text = subprocess.run([objdump, "-s", elf], check=True, capture_output=True,
                          text=True).stdout
    memory = {}
    for line in text.splitlines():
        m = re.match(r"^ ([0-9a-f]{4,8}) ((?:[0-9a-f]{2,8} ){1,4})", line)
        if m:
            data = bytes.fromhex(m.group(2).replace(" ", ""))
            for offset, byte in enumerate(data):
                memory[int(m.group(1), 16) + offset] = byte
    return memory


def read_symbols(elf, objdump="objdump"):
    """Every symbol's value, from the ELF's symbol table."""
    text = subprocess.run([objdump, "-t", elf], check=True, capture_output=True,
                          text=True).stdout
    values = {}
    for line in text.splitlines():
        fields = line.split()
        if len(fields) >= 2 and re.fullmatch(r"[0-9a-f]{8}", fields[0]):
            values[fields[-1]] = int(fields[0], 16)
    return values


class Program:
    def __init__(self, instructions, symbols, stack_top, memory=None):
        self.instructions = instructions
        self.stack_top = stack_top  # where the start-up's own stack begins
        self.symbols = symbols
        self.memory = memory or {}
        self.depths = {}   # function -> (deepest use below its return address, path)
        self.active = []

    def name(self, address):
        """The function's name without its parameters; a place that is no
        function's by its address."""
        name = self.symbols.get(address, f"{address:x}").replace("(anonymous namespace)::", "")
        return f"{address:x}" if name in BOUNDARIES else name.split("(")[0]

    def jump_table(self, address, table):
        """The targets of a switch's jump: the table's 4-byte entries, as
        long as they lie within the function that jumps."""
        start = max(a for a in self.symbols if a <= address)
        end = min([a for a in self.symbols if a > address] + [max(self.instructions) + 1])
        targets = []
        while all(table + i in self.memory for i in range(4)):
            target = int.from_bytes(bytes(self.memory[table + i] for i in range(4)), "little")
            if not start <= target < end or target not in self.instructions:
                break
            targets.append(target)
            table += 4
        if not targets:
            raise StackError(f"{address:x}: a jump through a table at {table:x} "
                             "with no entry in its function")
        return targets

    def target(self, address, operands):
        m = TARGET.match(operands)
        if not m:
            raise StackError(f"{address:x}: indirect transfer '{operands}': "
                             "its stack use cannot be followed")
        return int(m.group(1), 16)

    def walk(self, entry, depth=0, measured=True):
        """The deepest depth reached from `entry` and the calls on its path.
        Before the start-up's stack switch (`measured` false) nothing is
        counted: that part runs on the stack DOS gave."""
        deepest, path = (depth, []) if measured else (0, [])
        seen = {}
        saved = {}  # memory cell -> depth, where SP is kept across a DOS call
        work = [(entry, depth, measured)]
        while work:
            address, depth, measured = work.pop()
            if (address, measured) in seen:
                if measured and seen[(address, measured)] != depth:
                    raise StackError(f"{address:x}: reached with stack depths "
                                     f"{seen[(address, measured)]} and {depth}")
                continue
            seen[(address, measured)] = depth
            if address not in self.instructions:
                raise StackError(f"{address:x}: no instruction there")
            mnemonic, operands, following = self.instructions[address]
            operand_list = [o.strip() for o in re.split(r",(?![^(]*\))", operands) if o]
            writes_sp = bool(operand_list) and operand_list[-1] in STACK_POINTER
            successors = [(following, True)]
            if not measured:
                if mnemonic in ("movl", "movw") and IMMEDIATE.match(operands) and writes_sp:
                    # A stack elsewhere is not the program's: the path goes on
                    # uncounted.
                    if int(IMMEDIATE.match(operands).group(1), 0) == self.stack_top:
                        measured, depth = True, 0
                elif mnemonic in CALLS:
                    raise StackError(f"{address:x}: a call before the stack switch")
            elif mnemonic in PUSHES:
                depth += PUSHES[mnemonic]
            elif mnemonic in CALLS:
                deepest, path = self.deeper(deepest, path, self.target(address, operands),
                                            depth + CALLS[mnemonic])
            elif mnemonic == "movw" and operand_list[:1] == ["%sp"] and len(operand_list) == 2:
                saved[operand_list[1]] = depth  # SP kept in memory, restored below
            elif (mnemonic == "movw" and writes_sp and len(operand_list) == 2
                  and operand_list[0] in saved):
                depth = saved[operand_list[0]]
            elif mnemonic == "movzwl" and operand_list == ["%sp", "%esp"]:
                pass  # clears ESP's upper half, as compiled code needs it
            elif mnemonic in ("subl", "subw", "addl", "addw") and writes_sp:
                m = IMMEDIATE.match(operands)
                if not m:
                    raise StackError(f"{address:x}: '{mnemonic} {operands}' moves ESP "
                                     "by an amount it cannot size")
                depth += int(m.group(1), 0) * (1 if mnemonic.startswith("sub") else -1)
            elif mnemonic in ("leal", "leaw") and writes_sp:
                m = re.match(r"^(-?0x[0-9a-f]+|-?\d+)?\(%e?sp\),", operands)
                if not m:
                    raise StackError(f"{address:x}: '{mnemonic} {operands}' moves ESP "
                                     "by an amount it cannot size")
                depth -= int(m.group(1) or "0", 0)
            elif writes_sp or mnemonic in ("enter", "enterw", "enterl", "leave", "leavew",
                                           "leavel"):
                raise StackError(f"{address:x}: '{mnemonic} {operands}' sets ESP in a way "
                                 "that cannot be sized")
            if measured and depth > deepest:
                deepest, path = depth, []
            if mnemonic in ENDS:
                if measured and mnemonic in ("retw", "retl") and depth != 0:
                    raise StackError(f"{address:x}: returns with {depth} bytes still pushed")
                continue
            if mnemonic in JUMPS and JUMP_TABLE.match(operands):
                table = int(JUMP_TABLE.match(operands).group(1), 16)
                successors = [(target, False) for target in self.jump_table(address, table)]
            elif mnemonic in JUMPS:
                successors = [(self.target(address, operands), False)]
            elif CONDITIONAL.match(mnemonic):
                successors = [(self.target(address, operands), False), (following, True)]
            for successor, falls_through in successors:
                if successor is None:
                    continue
                if falls_through and successor in self.symbols:
                    # A call or an INT that runs on into the next function is
                    # one that does not return (the program's exit).
                    if mnemonic in CALLS or mnemonic == "int":
                        continue
                elif successor in self.symbols and successor != entry and measured:
                    # A jump to another function is a call that returns for us.
                    deepest, path = self.deeper(deepest, path, successor, depth)
                    continue
                work.append((successor, depth, measured))
        return deepest, path

    def deeper(self, deepest, path, callee, entry_depth):
        """(deepest, path) once `callee` runs from `entry_depth`: its own
        deepest use on top, where that goes further, with its calls."""
        use, callee_path = self.function(callee)
        if entry_depth + use <= deepest:
            return deepest, path
        return entry_depth + use, [(self.name(callee), entry_depth)] + [
            (name, entry_depth + at) for name, at in callee_path]

    def function(self, entry):
        if entry in self.depths:
            return self.depths[entry]
        if entry in self.active:
            cycle = " > ".join(self.name(a) for a in self.active[self.active.index(entry):])
            raise StackError(f"recursion: {cycle} > {self.name(entry)}")
        self.active.append(entry)
        self.depths[entry] = self.walk(entry)
        self.active.pop()
        return self.depths[entry]


def deepest(instructions, symbols, entry, stack_top, memory=None):
    """(bytes, path): the deepest use below `stack_top` from `entry`;
    `memory` holds the program's bytes, for its jump tables."""
    return Program(instructions, symbols, stack_top, memory).walk(entry, measured=False)


def program_parser(doc):
    """The command line of a check of a linked program: its ELF, the objdump
    to disassemble it with."""
    parser = argparse.ArgumentParser(description=doc,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("elf", help="the program as linked (before objcopy)")
    parser.add_argument("--objdump", default="objdump")
    return parser


def main():
    parser = program_parser(__doc__)
    parser.add_argument("--interrupt-room", type=int, default=0,
                        help="bytes that interrupts need on top of the deepest path")
    parser.add_argument("--check", action="store_true",
                        help="fail where the stack reserved is smaller than both")
    args = parser.parse_args()
    values = read_symbols(args.elf, args.objdump)
    instructions, symbols = disassemble(args.elf, args.objdump)
    name = os.path.basename(args.elf)
    stack_top = values["stack_top"]
    try:
        depth, path = deepest(instructions, symbols, ORIGIN, stack_top,
                              memory(args.elf, args.objdump))
    except StackError as error:
        print(f"{name}: stack depth unknown: {error}", file=sys.stderr)
        return 1
    reserved = stack_top - values["stack_bottom"]
    need = depth + args.interrupt_room
    calls = "".join(f" > {function} at {at}" for function, at in path)
    print(f"{name}: deepest stack use {depth} bytes (start-up{calls}); with "
          f"{args.interrupt_room} for interrupts {need}, of {reserved} reserved")
    if args.check and need > reserved:
        print(f"{name}: the stack reserved ({reserved} bytes) is less than the deepest "
              f"path and the interrupts' room ({need} bytes): raise the program's STACK_SIZE",
              file=sys.stderr)
        return 1
    if args.check and values["memory_end"] > SEGMENT_END:
        print(f"{name}: code, data, stack and heap room do not fit in one 64 KiB segment",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
