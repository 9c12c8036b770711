# The DOS programs, in both builds. add_com_program defines each once, in
# the folder of its sources, and each build reads that its own way:
# - the DOS build (cmake/dos_toolchain.cmake, which sets DOS) makes NAME an
#   executable linked to its libraries, then the flat NAME.COM from it;
# - the host build drives the DOS build, as its external project `dos` in
#   build/dos-build, and has NAME as a target of its own that brings `dos`
#   up to date, with the paths of NAME.COM (property COM_FILE) and of its
#   link map (COM_MAP) for the tests.
# NAME.COM lies in OUTPUT_DIRECTORY of the host build's folder, which the DOS
# build is told as DOSMAINT_COM_ROOT (its own folder when it is on its own).

if(DOS)
  set(DOSMAINT_COM_ROOT ${CMAKE_BINARY_DIR} CACHE PATH
      "The folder under which the .COM programs go (dos/, tests/dos/helpers/, ...)")
  find_program(DOS_OBJCOPY objcopy REQUIRED)
  find_program(DOS_OBJDUMP objdump REQUIRED)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(DOS_SIZE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/com_size.cmake)
  set(DOS_STACK_SCRIPT ${PROJECT_SOURCE_DIR}/tools/stack_depth.py)
  # Nothing calls the start-up code (DOS enters it), so no library would
  # hand it out: each program has it as a source of its own.
  set(DOS_START_UP ${PROJECT_SOURCE_DIR}/platform/dos/start.S)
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

# add_com_program(NAME MAX_SIZE bytes [STACK_SIZE bytes] [LIBRARIES lib...]
#                 [SOURCES src...] [OUTPUT_DIRECTORY dir] [EXCLUDE_FROM_ALL]
#                 [OWN_START_UP])
# NAME.COM in OUTPUT_DIRECTORY (default: dos): the sources and the
# libraries, with the start-up code and the DOS platform, linked at origin
# 100h by platform/dos/com.ld. The platform comes with the libraries (each
# one that uses the seam links `platform`); a program without libraries
# links it itself. The link fails when the program is above MAX_SIZE bytes,
# and every build prints its size. STACK_SIZE is the stack reserved (else
# com.ld's); the build fails, and says why, where it is less than the
# deepest path through the program's code, found in the linked program,
# plus DOS_INTERRUPT_ROOM. OWN_START_UP: the sources are the whole program,
# start-up and all, and it stays on DOS's stack: no platform, no stack
# check. The host build names only the programs that are built by default.
function(add_com_program name)
  cmake_parse_arguments(PARSE_ARGV 1 COM "EXCLUDE_FROM_ALL;OWN_START_UP"
                        "MAX_SIZE;STACK_SIZE;OUTPUT_DIRECTORY" "LIBRARIES;SOURCES")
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
      add_custom_target(${name})
      add_dependencies(${name} dos)
      set_target_properties(${name} PROPERTIES COM_FILE ${com} COM_MAP ${map})
      set_property(GLOBAL APPEND PROPERTY DOS_PROGRAM_OUTPUTS ${com} ${map})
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
  set(checked_by ${DOS_LINKER_SCRIPT} ${DOS_STACK_SCRIPT})
  set(stack_check COMMAND Python3::Interpreter ${DOS_STACK_SCRIPT} $<TARGET_FILE:${name}>
                          --objdump ${DOS_OBJDUMP} --interrupt-room ${DOS_INTERRUPT_ROOM} --check)
  if(COM_OWN_START_UP)
    set(start_up)
    set(checked_by ${DOS_LINKER_SCRIPT})
    set(stack_check)
  endif()
  add_executable(${name} ${exclude} ${COM_SOURCES} ${start_up})
  if(COM_LIBRARIES OR COM_OWN_START_UP)
    target_link_libraries(${name} PRIVATE ${COM_LIBRARIES})
  else()
    target_link_libraries(${name} PRIVATE platform)
  endif()
  set(stack_size)
  if(COM_STACK_SIZE)
    set(stack_size -Wl,--defsym=__com_stack_size=${COM_STACK_SIZE})
  endif()
  target_link_options(${name} PRIVATE ${stack_size}
                      -Wl,--defsym=__com_max_size=${COM_MAX_SIZE},-Map=${map})
  # The ELF file and its map lie at the top of the DOS build.
  set_target_properties(${name} PROPERTIES
    SUFFIX .elf RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LINK_DEPENDS "${checked_by}"
    COM_FILE ${com} COM_MAP ${map})
  add_custom_command(TARGET ${name} POST_BUILD
    ${stack_check}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${com_dir}
    COMMAND ${DOS_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${com}
    BYPRODUCTS ${com} ${map}
    VERBATIM)
  if(NOT COM_EXCLUDE_FROM_ALL)
    # Run by every build, whether NAME was linked again or not.
    add_custom_target(${name}_size ALL
      COMMAND ${CMAKE_COMMAND} -DCOM=${com} -DMAX_SIZE=${COM_MAX_SIZE} -P ${DOS_SIZE_SCRIPT}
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
