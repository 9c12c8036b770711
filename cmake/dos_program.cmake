# The DOS programs, in both builds. add_com_program defines each once, in
# the folder of its sources, and each build reads that its own way:
# - the DOS build (cmake/dos_toolchain.cmake, which sets DOS) makes NAME an
#   executable linked to its libraries (NAME.elf), checks it and copies the
#   flat NAME.COM out of it;
# - the host build drives the DOS build, as its external project `dos` in
#   build/dos-build, and has NAME as a target of its own that brings `dos`
#   up to date, with the paths of NAME.COM (property COM_FILE), of the ELF
#   it was copied from (COM_ELF) and of its link map (COM_MAP) for the tests.
# NAME.COM lies in OUTPUT_DIRECTORY of the host build's folder, which the DOS
# build is told as DOSMAINT_COM_ROOT (its own folder when it is on its own).

if(DOS)
  set(DOSMAINT_COM_ROOT ${CMAKE_BINARY_DIR} CACHE PATH
      "The folder under which the .COM programs go (dos/, tests/dos/helpers/, ...)")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_program(DOS_OBJCOPY objcopy REQUIRED)
  find_program(DOS_OBJDUMP objdump REQUIRED)
  set(DOS_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/com_check.cmake)
  set(DOS_STACK_SCRIPT ${PROJECT_SOURCE_DIR}/tools/stack_depth.py)
  set(DOS_CPU_SCRIPT ${PROJECT_SOURCE_DIR}/tools/cpu_check.py)
  # Nothing calls the start-up code (DOS enters it), so no library would
  # hand it out: each program has it as a source of its own, its first, as
  # the image begins with it.
  set(DOS_START_UP ${PROJECT_SOURCE_DIR}/platform/dos/start.asm)
  # Bytes of a program's stack kept for what interrupts push on it, beyond
  # the program's own deepest path: DOS asks 128 of its callers (the INT
  # frame, the registers it saves before it moves to a stack of its own, and
  # the hardware interrupts that come meanwhile), and a BIOS service (INT
  # 10h, 13h, 16h) runs on its caller's stack throughout, with the hardware
  # interrupts that come during it on top: 128 more.
  set(DOS_INTERRUPT_ROOM 256)
elseif(DOSMAINT_DOS)
  set(DOS_BUILD_DIR ${CMAKE_BINARY_DIR}/dos-build)
endif()

# add_com_program(NAME MAX_SIZE bytes [STACK_SIZE bytes] [HEAP_RESERVE bytes]
#                 [LIBRARIES lib...] [SOURCES src...] [OUTPUT_DIRECTORY dir]
#                 [EXCLUDE_FROM_ALL] [OWN_START_UP])
# NAME.COM in OUTPUT_DIRECTORY (default: dos): the start-up code, the
# sources and the libraries, with the DOS platform, linked at origin 100h by
# platform/dos/com.ld. The platform comes with the libraries (each one that
# uses the seam links `platform`); a program without libraries links it
# itself. STACK_SIZE is the stack reserved (else com.ld's 4 KiB);
# HEAP_RESERVE the heap room that the start-up asks of the memory granted
# besides (else none). The link fails where a global needs a constructor
# (com.ld). After it the build checks the program (cmake/com_check.cmake):
# it fails where the program is above MAX_SIZE bytes, where the code before
# the start-up's processor check holds an instruction that an 8086 lacks
# (tools/cpu_check.py), where STACK_SIZE is less than the deepest path
# through its code plus DOS_INTERRUPT_ROOM (tools/stack_depth.py), or where
# it does not fit its segment, and removes the program then; every build
# prints its size. OWN_START_UP: the sources are the whole program,
# start-up and all, in 8086 instructions throughout, and it stays on DOS's
# stack: no platform, no stack check. The host build names only the
# programs that are built by default.
function(add_com_program name)
  cmake_parse_arguments(PARSE_ARGV 1 COM "EXCLUDE_FROM_ALL;OWN_START_UP"
                        "MAX_SIZE;STACK_SIZE;HEAP_RESERVE;OUTPUT_DIRECTORY" "LIBRARIES;SOURCES")
  if(NOT COM_MAX_SIZE)
    message(FATAL_ERROR "add_com_program(${name}): MAX_SIZE is required")
  endif()
  if(NOT COM_OUTPUT_DIRECTORY)
    set(COM_OUTPUT_DIRECTORY dos)
  endif()
  if(NOT DOS)
    if(DOSMAINT_DOS AND NOT COM_EXCLUDE_FROM_ALL)
      set(com ${CMAKE_BINARY_DIR}/${COM_OUTPUT_DIRECTORY}/${name}.COM)
      set(map ${DOS_BUILD_DIR}/${name}.map)
      set(elf ${DOS_BUILD_DIR}/${name}.elf)
      add_custom_target(${name})
      add_dependencies(${name} dos)
      set_target_properties(${name} PROPERTIES COM_FILE ${com} COM_ELF ${elf} COM_MAP ${map})
      set_property(GLOBAL APPEND PROPERTY DOS_PROGRAM_OUTPUTS ${com} ${elf} ${map})
    endif()
    return()
  endif()

  set(com_dir ${DOSMAINT_COM_ROOT}/${COM_OUTPUT_DIRECTORY})
  set(com ${com_dir}/${name}.COM)
  set(map ${CMAKE_BINARY_DIR}/${name}.map)
  set(exclude)
  if(COM_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  set(start_up ${DOS_START_UP})
  set(own_start_up 0)
  if(COM_OWN_START_UP)
    set(start_up)
    set(own_start_up 1)
  endif()
  add_executable(${name} ${exclude} ${start_up} ${COM_SOURCES})
  if(COM_LIBRARIES OR COM_OWN_START_UP)
    target_link_libraries(${name} PRIVATE ${COM_LIBRARIES})
  else()
    target_link_libraries(${name} PRIVATE platform)
  endif()
  set(figures)
  foreach(figure STACK_SIZE:com_stack_size HEAP_RESERVE:com_heap_reserve)
    string(REPLACE ":" ";" parts ${figure})
    list(GET parts 0 option)
    list(GET parts 1 symbol)
    if(COM_${option})
      list(APPEND figures -Wl,--defsym=${symbol}=${COM_${option}})
    endif()
  endforeach()
  target_link_options(${name} PRIVATE ${figures} -Wl,-Map=${map})
  # The ELF file and its map lie at the top of the DOS build.
  set_target_properties(${name} PROPERTIES
    SUFFIX .elf RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} COM_FILE ${com}
    COM_ELF ${CMAKE_BINARY_DIR}/${name}.elf COM_MAP ${map}
    LINK_DEPENDS "${DOS_LINKER_SCRIPT};${DOS_CHECK_SCRIPT};${DOS_STACK_SCRIPT};${DOS_CPU_SCRIPT}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DELF=$<TARGET_FILE:${name}> -DCOM=${com} -DMAX_SIZE=${COM_MAX_SIZE}
            -DPYTHON=${Python3_EXECUTABLE} -DOBJCOPY=${DOS_OBJCOPY} -DOBJDUMP=${DOS_OBJDUMP}
            -DCPU_SCRIPT=${DOS_CPU_SCRIPT} -DSTACK_SCRIPT=${DOS_STACK_SCRIPT}
            -DOWN_START_UP=${own_start_up} -DINTERRUPT_ROOM=${DOS_INTERRUPT_ROOM}
            -P ${DOS_CHECK_SCRIPT}
    BYPRODUCTS ${com} ${map}
    VERBATIM)
  if(NOT COM_EXCLUDE_FROM_ALL)
    # Run by every build, whether NAME was linked again or not.
    add_custom_target(${name}_size ALL
      COMMAND ${CMAKE_COMMAND} -DCOM=${com} -DMAX_SIZE=${COM_MAX_SIZE}
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/com_size.cmake
      VERBATIM)
    add_dependencies(${name}_size ${name})
  endif()
endfunction()

# The host build's external project `dos`, the DOS build, once
# add_com_program has named every program. Built every time (BUILD_ALWAYS):
# the DOS build knows its own sources and builds what changed. It takes the
# build type, which gives its ELF files debugging information or not (the
# programs are the same in each), and no list, so no LIST_SEPARATOR. Its
# configure output goes to a log that is shown when it fails; what it
# builds, and each program's size, shows as it comes. The programs and maps
# are its byproducts, for generators that must know what makes them.
function(add_dos_build)
  # CMake keeps a build's compiler: a DOS build that an older tree made with
  # Open Watcom (its cache names it) starts anew.
  if(EXISTS ${DOS_BUILD_DIR}/CMakeCache.txt)
    file(STRINGS ${DOS_BUILD_DIR}/CMakeCache.txt watcom REGEX "^DOSMAINT_WATCOM:|/wcl$")
    if(watcom)
      file(REMOVE_RECURSE ${DOS_BUILD_DIR} ${CMAKE_BINARY_DIR}/CMakeFiles/dos)
    endif()
  endif()
  include(ExternalProject)
  get_property(outputs GLOBAL PROPERTY DOS_PROGRAM_OUTPUTS)
  ExternalProject_Add(dos
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${DOS_BUILD_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/CMakeFiles/dos
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos_toolchain.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DDOSMAINT_COM_ROOT=${CMAKE_BINARY_DIR}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${outputs}
    INSTALL_COMMAND ""
    LOG_CONFIGURE ON
    LOG_OUTPUT_ON_FAILURE ON)
endfunction()
