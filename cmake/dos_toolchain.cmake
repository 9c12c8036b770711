# The DOS build's toolchain: flat .COM programs for 16-bit real mode on an
# 80386 or later, compiled by Debian's g++ and linked by GNU ld, through g++
# for link-time optimization, with platform/dos/com.ld; start-up code and
# hooks in NASM (ELF objects for GNU ld). No Debian or npm package compiles
# C++ for the 8086 or 80286: g++ and clang emit 80386 code only, so the
# programs check the processor first (platform/dos/start.asm). The
# top-level build drives a build with it in build/dos-build; on its own it
# needs cmake, g++, binutils, nasm and python3, which tools/install-deps
# build installs or names in one line:
#   tools/install-deps build &&
#     cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos_toolchain.cmake
set(CMAKE_SYSTEM_NAME DOS)  # sets DOS, which the project's CMake files ask
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
# What the build runs besides CMake and Python, each from a Debian package:
# named in one line where any is missing (tools/install-deps build installs
# them, or names the packages to a user who is not root).
set(dos_missing)
foreach(tool g++:g++ nasm:nasm objcopy:binutils objdump:binutils)
  string(REPLACE ":" ";" parts ${tool})
  list(GET parts 0 command)
  list(GET parts 1 package)
  find_program(DOS_HAS_${command} ${command})
  if(NOT DOS_HAS_${command})
    list(APPEND dos_missing "${command} (Debian's ${package})")
  endif()
endforeach()
if(dos_missing)
  list(JOIN dos_missing ", " dos_missing)
  message(FATAL_ERROR "The DOS build needs ${dos_missing}: run tools/install-deps build")
endif()
# NASM writes the 32-bit ELF objects that GNU ld links; the sources say
# BITS 16 themselves.
set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)
# The compiler checks compile and do not link: nothing links for DOS
# without the project's start-up code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# What any 16-bit real-mode code needs.
set(dos_flags
    # 32-bit code with operand- and address-size prefixes (.code16gcc): it
    # runs in real mode, on an 80386 or later.
    -m16
    # 80386 instructions and no later ones: the start-up lets any 80386 run
    # the program.
    -march=i386
    # The first three integer arguments in EAX, EDX and ECX: shorter calls,
    # and the convention that the assembly routines called from C++ take
    # their arguments by (IntCall in tests/dos/helpers/int_call.asm).
    # UARTSET -6 bytes.
    -mregparm=3
    # A stack aligned to 4 bytes: no frame padded to 16. UARTSET's deepest
    # path 92 bytes instead of 132.
    -mpreferred-stack-boundary=2
    # No hosted environment, so no C or C++ library: the memory functions
    # that GCC calls are platform/dos/mem_runtime.cpp.
    -ffreestanding
    # Nothing unwinds and nothing asks for a type: no unwinder, no tables
    # for one, no type information.
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
    # One thread: no guard calls around a function's static objects.
    -fno-threadsafe-statics
    # No library to report a smashed stack, and no ENDBR32 (no instruction
    # of the 80386's).
    -fno-stack-protector -fcf-protection=none
    # An 80386 has no MMX or SSE registers.
    -mno-mmx -mno-sse
    # DOS loads a .COM at one known offset: absolute addresses.
    -fno-pic
    # No frame pointer to set up: EBP holds values.
    -fomit-frame-pointer
    # Room declared as bytes is used as objects of other types (the heap
    # hands its room out so): no alias assumptions from types.
    -fno-strict-aliasing
    # Each function and object in a section of its own, which the link drops
    # when nothing uses it (--gc-sections). Link-time optimization splits
    # its output so too: the programs are the same without it.
    -ffunction-sections -fdata-sections
    # i386 GCC aligns arrays of 32 bytes and more to 32 by default: padding
    # that a .COM pays for in every string table. UARTSET -46 bytes,
    # HEADSWP -186.
    -malign-data=abi)

# Size before speed. Each flag's saving as measured on the programs as they
# are now, the flag left out and every other one kept. -fno-shrink-wrap and
# -fno-tree-forwprop, which saved bytes of earlier code, save none now
# (forward propagation left on is 10 bytes smaller).
list(APPEND dos_flags
     # GCC otherwise widens 16-bit moves and operations to 32 bits, to spare
     # later processors a partial-register stall; in 16-bit code each widened
     # one pays an operand-size prefix (a 3-byte movw becomes a 4-byte movl).
     # UARTSET -42 bytes, HEADSWP -12.
     -mtune-ctrl=partial_reg_stall
     # Shorter instruction sequences where -Os still picks faster ones.
     # UARTSET -11, HEADSWP -1.
     -Oz
     # A value that lives across a call goes into a register the callee
     # keeps, saved once in the prologue, rather than being saved and
     # restored around each call. UARTSET -1.
     -fno-caller-saves
     # EBX is not kept across calls: the BIOS and DOS calls need BX loaded,
     # and a function that loads it no longer saves and restores EBX around
     # its body. Every routine is compiled with this flag, and the hand
     # assembly calls no compiled code but ProgramMain and FatalError, which
     # never return. HEADSWP -14 bytes, UARTSET +2.
     -fcall-used-ebx
     # Guessed branch probabilities make some passes lay out and copy blocks
     # for the likely paths' speed, which -Oz does not ask for; without them
     # the blocks follow the source more closely. UARTSET -12.
     -fno-guess-branch-probability)
# The flags go into the cache each time the build is configured (FORCE), so
# that one changed here takes effect in a build that exists already. The
# link uses them too: link-time optimization compiles there.
list(JOIN dos_flags " " dos_flags)
set(CMAKE_CXX_FLAGS "${dos_flags}" CACHE STRING "C++ flags of the DOS build" FORCE)
# The assembly sources choose their instructions themselves (BITS 16, CPU).
set(CMAKE_ASM_NASM_FLAGS "" CACHE STRING "NASM flags of the DOS build" FORCE)
# Link-time optimization (-flto) inlines and folds the product code across
# its units: UARTSET -182 bytes, HEADSWP -38. It is not optional: without it
# neither program fits its size limit.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
# The build type chooses only whether the ELF files carry debugging
# information (Debug, RelWithDebInfo): the code, and so each .COM, is the
# same in every build type, as the size limits assume.
foreach(config DEBUG RELWITHDEBINFO)
  set(CMAKE_CXX_FLAGS_${config} -g CACHE STRING "C++ flags of ${config} builds" FORCE)
endforeach()
foreach(config RELEASE MINSIZEREL)
  set(CMAKE_CXX_FLAGS_${config} "" CACHE STRING "C++ flags of ${config} builds" FORCE)
endforeach()
foreach(config DEBUG RELWITHDEBINFO RELEASE MINSIZEREL)
  set(CMAKE_ASM_NASM_FLAGS_${config} "" CACHE STRING "NASM flags of ${config} builds" FORCE)
endforeach()

# The link: one flat image at origin 100h.
set(DOS_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/com.ld)
cmake_path(NORMAL_PATH DOS_LINKER_SCRIPT)
set(dos_link_flags
    # No library and no start files: the start-up is platform/dos/start.asm.
    -nostdlib
    # A fixed image: no dynamic loader, no relocations left for one.
    -static -no-pie
    # GNU ld (BFD), whose script language com.ld is written in.
    -fuse-ld=bfd
    # The objects are 32-bit ELF, as -m16 makes them.
    -Wl,-m,elf_i386
    # No build-id note: the image has no room for one.
    -Wl,--build-id=none
    # A .COM is one segment that holds code and data: ld would warn that it
    # is writable and executable.
    -Wl,--no-warn-rwx-segments
    # What no code reaches is dropped (each function and object has a
    # section of its own). Not optional either: the platform's units all go
    # into every link, and HEADSWP does not link with RaiseFatalError, which
    # it never calls and which calls UARTSET's FatalError.
    -Wl,--gc-sections)
list(JOIN dos_link_flags " " dos_link_flags)
set(CMAKE_EXE_LINKER_FLAGS "${dos_link_flags}" CACHE STRING "Link flags of the DOS build" FORCE)
# The script comes after a program's own link options, whose --defsym
# values it asks about (DEFINED). Every unit of a program's libraries goes
# into the link, in their order, as its own sources do: the code that
# link-time optimization makes depends on the order it reads the units in
# (ld taking library members as they are needed made UARTSET 38 bytes
# larger), and --gc-sections drops what the program does not use.
# A program in assembly alone links the same way, with the C++ flags.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> -Wl,-T,${DOS_LINKER_SCRIPT} <OBJECTS> -o <TARGET> -Wl,--whole-archive <LINK_LIBRARIES> -Wl,--no-whole-archive")
set(CMAKE_ASM_NASM_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> ${dos_flags} <LINK_FLAGS> -Wl,-T,${DOS_LINKER_SCRIPT} <OBJECTS> -o <TARGET> -Wl,--whole-archive <LINK_LIBRARIES> -Wl,--no-whole-archive")
