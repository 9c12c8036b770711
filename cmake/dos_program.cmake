# The DOS build: flat .COM programs compiled by the machine's g++ for 16-bit
# real mode and linked by GNU ld (through g++, for link-time optimization)
# with platform/dos/com.ld.
#
# The objects are built by custom commands, not as a library target: a
# CMake project has one C++ compiler, the host's (clang++ in the sanitizer
# build), and CMAKE_CXX_FLAGS and the build type's flags reach every target
# it compiles. The commands use the flags below and, of the libraries, only
# their include folders and definitions (see _dos_library_usage).

# The machine's g++, whatever compiler the host build uses.
find_program(DOS_CXX NAMES g++ DOC "g++ used for the DOS programs")
if(NOT DOS_CXX)
  message(FATAL_ERROR "The DOS build needs g++ (apt-get install g++), or configure with -DDOSMAINT_DOS=OFF.")
endif()
find_program(DOS_OBJCOPY NAMES objcopy REQUIRED)
find_program(DOS_OBJDUMP NAMES objdump REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(DOS_CXX_FLAGS
    -std=c++20 -m16 -march=i386 -mregparm=3 -mpreferred-stack-boundary=2
    -ffreestanding -nostdlib -fno-exceptions -fno-rtti -fno-pic
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics
    -fno-stack-protector -fcf-protection=none -fomit-frame-pointer
    -mno-mmx -mno-sse -fno-strict-aliasing -ffunction-sections -fdata-sections
    -malign-data=abi -Wall -Wextra)
# i386 GCC aligns arrays of 32 bytes and more to 32 by default: padding
# that a .COM pays for in every string table.

# Size before speed; each flag's saving as measured when it came in.
list(APPEND DOS_CXX_FLAGS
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

# Link-time optimization inlines the small platform accessors and the
# screen writer's helpers across files; it saved about 470 bytes of UARTSET.
# It is not optional: without it neither program fits its size limit.
list(APPEND DOS_CXX_FLAGS -flto)
set(DOS_LINK_FLAGS -static -no-pie -fuse-ld=bfd -Wl,-m,elf_i386,--build-id=none,--no-warn-rwx-segments)

set(DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)
set(DOS_SIZE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/com_size.cmake)
set(DOS_STACK_SCRIPT ${PROJECT_SOURCE_DIR}/tools/stack_depth.py)

# Bytes of a program's stack kept for what interrupts push on it, beyond the
# program's own deepest path: DOS asks 128 of its callers (the INT frame, the
# registers it saves before it moves to a stack of its own, and the hardware
# interrupts that come meanwhile), and a BIOS service (INT 10h, 13h, 16h)
# runs on its caller's stack throughout, with the hardware interrupts that
# come during it on top: 128 more.
set(DOS_INTERRUPT_ROOM 256)

# Fail at configure time, with a clear message, where g++ cannot build for
# 16-bit real mode or ld cannot make a flat binary.
function(_dos_probe_toolchain)
  set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/dos_probe)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/probe.cpp
       "extern \"C\" [[noreturn]] void _start() { asm volatile(\"movl $0x4c00, %eax\\n int $0x21\"); __builtin_unreachable(); }\n")
  execute_process(COMMAND ${DOS_CXX} ${DOS_CXX_FLAGS} -c probe.cpp -o probe.o
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE cxx_result ERROR_VARIABLE cxx_error)
  if(NOT cxx_result EQUAL 0)
    message(FATAL_ERROR "The DOS build needs ${DOS_CXX} with -m16 (16-bit real-mode code), "
                        "which failed:\n${cxx_error}\nInstall g++ or configure with -DDOSMAINT_DOS=OFF.")
  endif()
  execute_process(COMMAND ${DOS_CXX} ${DOS_CXX_FLAGS} ${DOS_LINK_FLAGS} -Wl,-Ttext=0x100,-e,_start
                          probe.o -o probe.elf
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE ld_result ERROR_VARIABLE ld_error)
  if(ld_result EQUAL 0)
    execute_process(COMMAND ${DOS_OBJCOPY} -O binary probe.elf probe.com
                    WORKING_DIRECTORY ${dir} RESULT_VARIABLE ld_result ERROR_VARIABLE ld_error)
  endif()
  if(NOT ld_result EQUAL 0)
    message(FATAL_ERROR "The DOS build needs GNU ld (elf_i386) and objcopy, through ${DOS_CXX}, "
                        "which failed:\n${ld_error}\nInstall binutils or configure with -DDOSMAINT_DOS=OFF.")
  endif()
  message(STATUS "DOS toolchain: ${DOS_CXX} -m16 works")
endfunction()
_dos_probe_toolchain()

# The libraries named and every library they link, each once, in that
# order. Link items that are no targets (system libraries) bring nothing; a
# library marked DOSMAINT_HOST_ONLY or an imported one stops the build.
function(_dos_libraries out)
  set(seen)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue library)
    # target_link_libraries from another folder brackets what it adds with
    # "::@(folder)" and "::@".
    string(REGEX REPLACE "^::@(\\(.*\\))?$" "" library "${library}")
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
    if(library MATCHES "\\$<")
      message(FATAL_ERROR "A DOS program cannot follow the link item ${library}")
    endif()
    if(NOT TARGET ${library} OR library IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${library})
    get_target_property(imported ${library} IMPORTED)
    get_target_property(host_only ${library} DOSMAINT_HOST_ONLY)
    if(imported OR host_only)
      message(FATAL_ERROR "A DOS program cannot take ${library}: link it to the tests only.")
    endif()
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${library} LINK_LIBRARIES)
    endif()
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The DOS objects take include folders and compile definitions as CMake means
# them: a library's own sources are compiled with the library's (its own and
# those its links give it), the program's SOURCES with what the libraries
# named give their users; a source given twice is compiled once, the first
# time. Compile options, features and link settings are not taken: they are
# the host compiler's (warnings, sanitizers, optimization), and 16-bit code
# has the fixed set above. This sets <out>_INCLUDES and <out>_DEFINITIONS,
# generator expressions, for `library`'s own sources.
function(_dos_library_usage out library)
  get_target_property(type ${library} TYPE)
  set(prefix)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(prefix INTERFACE_)  # its sources are compiled as its users' are
  endif()
  set(${out}_INCLUDES "$<TARGET_PROPERTY:${library},${prefix}INCLUDE_DIRECTORIES>" PARENT_SCOPE)
  set(${out}_DEFINITIONS "$<TARGET_PROPERTY:${library},${prefix}COMPILE_DEFINITIONS>"
      PARENT_SCOPE)
endfunction()

# add_com_program(NAME MAX_SIZE bytes [STACK_SIZE bytes] [LIBRARIES lib...]
#                 [SOURCES src...] [OUTPUT_DIRECTORY dir] [EXCLUDE_FROM_ALL])
# Builds <dir>/NAME.COM (default: build/dos) from the sources of the
# libraries (and of the libraries they link), the sources given, and the DOS
# platform (platform_dos). The link fails when the program is above MAX_SIZE
# bytes, and every build prints its size. STACK_SIZE is the stack reserved
# (else com.ld's); the link fails, and says why, where it is less than the
# deepest path through the program's code, found in the linked program, plus
# DOS_INTERRUPT_ROOM.
function(add_com_program name)
  cmake_parse_arguments(PARSE_ARGV 1 COM "EXCLUDE_FROM_ALL" "MAX_SIZE;STACK_SIZE;OUTPUT_DIRECTORY"
                        "LIBRARIES;SOURCES")
  if(NOT COM_MAX_SIZE)
    message(FATAL_ERROR "add_com_program(${name}): MAX_SIZE is required")
  endif()
  if(NOT COM_OUTPUT_DIRECTORY)
    set(COM_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dos)
  endif()
  foreach(library IN LISTS COM_LIBRARIES)
    if(NOT TARGET ${library})
      message(FATAL_ERROR "add_com_program(${name}): ${library} is no library (define it first)")
    endif()
  endforeach()
  # Each source with the library it comes from ("<sources>" for SOURCES):
  # the libraries' first, then SOURCES, then the DOS platform's.
  _dos_libraries(libraries ${COM_LIBRARIES})
  _dos_libraries(platform_libraries platform_dos)
  list(REMOVE_ITEM libraries ${platform_libraries})
  set(sources)
  set(origins)
  foreach(library IN LISTS libraries ITEMS "<sources>" ${platform_libraries})
    if(library STREQUAL "<sources>")
      set(dir ${CMAKE_CURRENT_SOURCE_DIR})
      set(library_sources ${COM_SOURCES})
    else()
      get_target_property(dir ${library} SOURCE_DIR)
      get_target_property(library_sources ${library} SOURCES)
      if(NOT library_sources)
        set(library_sources)  # an interface library of requirements only
      endif()
    endif()
    foreach(source IN LISTS library_sources)
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${dir})
      if(NOT source IN_LIST sources)
        list(APPEND sources ${source})
        list(APPEND origins ${library})
      endif()
    endforeach()
  endforeach()
  set(user_INCLUDES)
  set(user_DEFINITIONS)
  foreach(library IN LISTS COM_LIBRARIES ITEMS platform_dos)
    list(APPEND user_INCLUDES "$<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>")
    list(APPEND user_DEFINITIONS "$<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>")
  endforeach()

  set(obj_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.com.dir)
  file(MAKE_DIRECTORY ${obj_dir})
  set(objects)
  foreach(source library IN ZIP_LISTS sources origins)
    if(library STREQUAL "<sources>")
      set(usage_INCLUDES "${user_INCLUDES}")
      set(usage_DEFINITIONS "${user_DEFINITIONS}")
    else()
      _dos_library_usage(usage ${library})
    endif()
    set(includes "$<REMOVE_DUPLICATES:${usage_INCLUDES}>")
    set(definitions "$<REMOVE_DUPLICATES:${usage_DEFINITIONS}>")
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
    string(MAKE_C_IDENTIFIER ${rel} stem)
    set(object ${obj_dir}/${stem}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${DOS_CXX} ${DOS_CXX_FLAGS} "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
              "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
              -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${rel} for DOS (${name})"
      COMMAND_EXPAND_LISTS
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(stack_size)
  if(COM_STACK_SIZE)  # before com.ld, which asks whether it is defined
    set(stack_size -Wl,--defsym=__com_stack_size=${COM_STACK_SIZE})
  endif()
  set(com ${COM_OUTPUT_DIRECTORY}/${name}.COM)
  set(elf ${obj_dir}/${name}.elf)
  add_custom_command(
    OUTPUT ${com}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${COM_OUTPUT_DIRECTORY}
    COMMAND ${DOS_CXX} ${DOS_CXX_FLAGS} ${DOS_LINK_FLAGS} ${stack_size}
            -Wl,-T,${DOS_LINKER_SCRIPT},--gc-sections
            -Wl,--defsym=__com_max_size=${COM_MAX_SIZE},-Map=${obj_dir}/${name}.map
            -o ${elf} ${objects}
    COMMAND Python3::Interpreter ${DOS_STACK_SCRIPT} ${elf} --objdump ${DOS_OBJDUMP}
            --interrupt-room ${DOS_INTERRUPT_ROOM} --check
    COMMAND ${DOS_OBJCOPY} -O binary ${elf} ${com}
    DEPENDS ${objects} ${DOS_LINKER_SCRIPT} ${DOS_STACK_SCRIPT}
    COMMENT "Linking ${name}.COM"
    VERBATIM)
  set(all ALL)
  if(COM_EXCLUDE_FROM_ALL)
    set(all)
  endif()
  add_custom_target(${name} ${all}
    COMMAND ${CMAKE_COMMAND} -DCOM=${com} -DMAX_SIZE=${COM_MAX_SIZE} -P ${DOS_SIZE_SCRIPT}
    DEPENDS ${com}
    VERBATIM)
  set_target_properties(${name} PROPERTIES COM_FILE ${com} COM_MAP ${obj_dir}/${name}.map)
endfunction()
