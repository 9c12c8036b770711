# The DOS build's toolchain: flat .COM programs for 16-bit real mode,
# compiled by the machine's g++ and linked by GNU ld, through g++ for
# link-time optimization, with platform/dos/com.ld. The top-level build
# drives a build with it in build/dos-build; on its own it needs only cmake,
# g++, binutils and python3:
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos_toolchain.cmake
set(CMAKE_SYSTEM_NAME DOS)  # sets DOS, which the project's CMake files ask
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER g++)  # the start-up code and hooks: its preprocessor, then GNU as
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
    # their arguments by (IntCall in tests/dos/helpers/int_call.S).
    -mregparm=3
    # A stack aligned to 4 bytes: no frame padded to 16.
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
    # of an 80386).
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
    # when nothing uses it (--gc-sections).
    -ffunction-sections -fdata-sections
    # i386 GCC aligns arrays of 32 bytes and more to 32 by default: padding
    # that a .COM pays for in every string table.
    -malign-data=abi)

# Size before speed; each flag's saving as measured when it came in.
list(APPEND dos_flags
     # GCC otherwise widens 16-bit moves and operations to 32 bits, to spare
     # later processors a partial-register stall; in 16-bit code each widened
     # one pays an operand-size prefix (a 3-byte movw becomes a 4-byte movl).
     # UARTSET -44 bytes, HEADSWP -15.
     -mtune-ctrl=partial_reg_stall
     # Shorter instruction sequences where -Os still picks faster ones.
     # UARTSET -24.
     -Oz
     # Forward propagation folds expressions into their uses (a masked
     # compare into a bit test, say), which here keeps more values alive at
     # once: more spills and reloads, each a prefixed 32-bit move. UARTSET -39.
     -fno-tree-forwprop
     # A value that lives across a call goes into a register the callee
     # keeps, saved once in the prologue, rather than being saved and
     # restored around each call. UARTSET -2.
     -fno-caller-saves
     # Shrink-wrapping moves register saves into only the paths that need
     # them, so a function carries several copies of its pushes and pops.
     # UARTSET -7.
     -fno-shrink-wrap
     # EBX is not kept across calls: the BIOS and DOS calls need BX loaded,
     # and a function that loads it no longer saves and restores EBX around
     # its body. Every routine is compiled with this flag, and the hand
     # assembly calls no compiled code but ProgramMain, which never returns.
     # UARTSET -14 bytes, HEADSWP -10.
     -fcall-used-ebx
     # Guessed branch probabilities make some passes lay out and copy blocks
     # for the likely paths' speed, which -Oz does not ask for; without them
     # the blocks follow the source more closely. UARTSET -33, HEADSWP -3.
     -fno-guess-branch-probability)
# The flags go into the cache each time the build is configured (FORCE), so
# that one changed here takes effect in a build that exists already. The
# link uses them too: link-time optimization compiles there.
list(JOIN dos_flags " " dos_flags)
set(CMAKE_CXX_FLAGS "${dos_flags}" CACHE STRING "C++ flags of the DOS build" FORCE)
# The assembly sources choose their instructions themselves (.code16,
# .arch); -m16 runs GNU as for 32-bit ELF.
set(CMAKE_ASM_FLAGS "-m16 -march=i386" CACHE STRING "Assembler flags of the DOS build" FORCE)
# Link-time optimization (-flto) inlines the small platform accessors and the
# screen writer's helpers across files; it saved about 470 bytes of UARTSET.
# It is not optional: without it neither program fits its size limit.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
# The build type chooses only whether the ELF files carry debugging
# information (Debug, RelWithDebInfo): the code, and so each .COM, is the
# same in every build type, as the size limits assume.
foreach(lang CXX ASM)
  foreach(config DEBUG RELWITHDEBINFO)
    set(CMAKE_${lang}_FLAGS_${config} -g CACHE STRING "${lang} flags of ${config} builds" FORCE)
  endforeach()
  foreach(config RELEASE MINSIZEREL)
    set(CMAKE_${lang}_FLAGS_${config} "" CACHE STRING "${lang} flags of ${config} builds" FORCE)
  endforeach()
endforeach()

# The link: one flat image at origin 100h.
set(DOS_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/com.ld)
cmake_path(NORMAL_PATH DOS_LINKER_SCRIPT)
set(dos_link_flags
    # No library and no start files: the start-up is platform/dos/start.S.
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
    # section of its own).
    -Wl,--gc-sections)
list(JOIN dos_link_flags " " dos_link_flags)
set(CMAKE_EXE_LINKER_FLAGS "${dos_link_flags}" CACHE STRING "Link flags of the DOS build" FORCE)
# The script comes after a program's own link options, whose --defsym
# values it asks about (DEFINED). Every unit of a program's libraries goes
# into the link, in their order, as its own sources do: the code that
# link-time optimization makes depends on the order it reads the units in
# (ld taking library members as they are needed made UARTSET 38 bytes
# larger), and --gc-sections drops what the program does not use.
foreach(lang CXX ASM)
  set(CMAKE_${lang}_LINK_EXECUTABLE
      "<CMAKE_${lang}_COMPILER> <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> -Wl,-T,${DOS_LINKER_SCRIPT} <OBJECTS> -o <TARGET> -Wl,--whole-archive <LINK_LIBRARIES> -Wl,--no-whole-archive")
endforeach()
