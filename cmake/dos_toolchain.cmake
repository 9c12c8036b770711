# The DOS build's toolchain: flat .COM programs for 16-bit real mode on any
# PC from the 8086 on, compiled by Open Watcom's C++ compiler and linked by
# its linker, with start-up code and hooks in NASM. CMake's own Open Watcom
# support for DOS, with what it gets wrong for a freestanding .COM set here.
# The top-level build drives a build with it in build/dos-build; on its own
# it needs only cmake, nasm, python3 and Open Watcom (tools/install-deps
# build unpacks the project's copy into build/openwatcom):
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos_toolchain.cmake
set(CMAKE_SYSTEM_NAME DOS)  # sets DOS, which the project's CMake files ask
set(CMAKE_SYSTEM_PROCESSOR I86)  # 16-bit code: CMake's DOS rules for wcl

# Open Watcom's tree: DOSMAINT_WATCOM, else WATCOM from the environment,
# else the copy that tools/install-deps unpacks from third_party/openwatcom.
get_filename_component(dos_source_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(NOT DOSMAINT_WATCOM)
  if(DEFINED ENV{WATCOM})
    set(DOSMAINT_WATCOM $ENV{WATCOM})
  else()
    set(DOSMAINT_WATCOM ${dos_source_root}/build/openwatcom)
  endif()
endif()
set(DOSMAINT_WATCOM ${DOSMAINT_WATCOM} CACHE PATH "Open Watcom's tree (binl64/, h/)")
if(NOT EXISTS ${DOSMAINT_WATCOM}/binl64/wpp)
  message(FATAL_ERROR "No Open Watcom at ${DOSMAINT_WATCOM}: run tools/install-deps build, "
                      "or set WATCOM to an Open Watcom tree")
endif()
# wcl runs wpp by name, and CMake reads the header path from WATCOM: both
# when CMake configures (here) and at every compile (the launcher).
set(ENV{WATCOM} ${DOSMAINT_WATCOM})
set(ENV{PATH} "${DOSMAINT_WATCOM}/binl64:$ENV{PATH}")
set(CMAKE_CXX_COMPILER ${DOSMAINT_WATCOM}/binl64/wcl)
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env WATCOM=${DOSMAINT_WATCOM}
                                "PATH=${DOSMAINT_WATCOM}/binl64:$ENV{PATH}")
set(CMAKE_LINKER ${DOSMAINT_WATCOM}/binl64/wlink CACHE FILEPATH "Open Watcom's linker" FORCE)
set(CMAKE_AR ${DOSMAINT_WATCOM}/binl64/wlib CACHE FILEPATH "Open Watcom's librarian" FORCE)
# NASM writes the OMF objects that wlink reads.
set(CMAKE_ASM_NASM_OBJECT_FORMAT obj)
# The compiler checks compile and do not link: nothing links for DOS
# without the project's start-up code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(dos_flags
    # DOS, the target system: its headers' choices (wpp's own default).
    -bt=dos
    # 8086 instructions and no later ones.
    -0
    # Small model: near code and data, one segment each, which the start-up
    # makes one (platform/dos/start.asm): a .COM.
    -ms
    # Size before speed.
    -os
    # No stack checks: they call the run-time library, which the programs
    # have none of.
    -s
    # No default library named in the objects: the programs link none.
    -zl
    # No exceptions (CMake's default C++ flags ask for them, -xs, whose
    # objects need Open Watcom's C++ run-time library).
    -xd
    # The C++ of the project's sources: static_assert, decltype and the
    # rest that wpp takes of C++11 and later.
    -za0x
    # No padding between data members and objects: the programs' tables
    # and texts as they are written. UARTSET -54 bytes, HEADSWP -54.
    -zp1
    # Each function in a segment of its own: the compiler then never jumps
    # from one function into another's code to share its tail, which the
    # stack check could not follow (without it, the DOS helpers' did), and
    # the link drops each function that nothing calls (option eliminate).
    # It costs UARTSET 5 bytes, HEADSWP none.
    -zm
    # memcpy and memset inline (REP MOVSB, REP STOSB): without it they are
    # calls into the C library, which the programs do not have (the link
    # fails).
    -oi
    # Every unit sees platform/dos/watcom.h first: the registers that every
    # function may change.
    -fi=${dos_source_root}/platform/dos/watcom.h
    # Warnings are errors.
    -we)
list(JOIN dos_flags " " dos_flags)
# The flags go into the cache each time the build is configured (FORCE), so
# that one changed here takes effect in a build that exists already.
set(CMAKE_CXX_FLAGS "${dos_flags}" CACHE STRING "C++ flags of the DOS build" FORCE)
# The build type changes nothing: the code, and so each .COM, is the same in
# every build type, as the size limits assume (Open Watcom's debugging
# options change the code).
foreach(config DEBUG RELWITHDEBINFO RELEASE MINSIZEREL)
  set(CMAKE_CXX_FLAGS_${config} "" CACHE STRING "C++ flags of ${config} builds" FORCE)
  set(CMAKE_ASM_NASM_FLAGS_${config} "" CACHE STRING "NASM flags of ${config} builds" FORCE)
  set(CMAKE_EXE_LINKER_FLAGS_${config} "" CACHE STRING "Link flags of ${config} builds" FORCE)
endforeach()

# The link: one flat image at origin 100h, the start-up's module first.
set(dos_link_flags
    # A .COM: CMake's DOS rules start with `system dos`, after which wlink
    # refuses `format dos com`, so the format is named here in full.
    format dos com
    # What no code reaches is dropped: each function and object that
    # nothing refers to (-zm). UARTSET -8 bytes.
    option eliminate
    # The link map names every function, a unit's own (static) ones too:
    # the checks after the link (cmake/com_check.cmake) tell the functions
    # apart by it.
    option statics)
list(JOIN dos_link_flags " " dos_link_flags)
set(CMAKE_EXE_LINKER_FLAGS "${dos_link_flags}" CACHE STRING "Link flags of the DOS build" FORCE)
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_LINKER> name <TARGET> <LINK_FLAGS> file {<OBJECTS>} <LINK_LIBRARIES>")
set(CMAKE_ASM_NASM_LINK_EXECUTABLE ${CMAKE_CXX_LINK_EXECUTABLE})
