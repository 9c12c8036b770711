# The tests that boot FreeDOS from third_party/freedos's diskette carry the
# label "freedos" (freedos_tests). The diskette is others' work and stays out
# of the package's sources: in a tree without it in git (the sources
# unpacked), a missing diskette skips these tests on the one line that says
# what belongs where (dospc.qemu.diskette_missing), and ctest repeats that
# line at its end. In a checkout whose git tree holds the diskette they never
# skip: a missing diskette fails them, so that no CI run loses them quietly.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(FREEDOS_DISKETTE third_party/freedos/freedos-720k.img)
# What the line begins with, at the start of a line of the test's output.
set(FREEDOS_SKIP_REGEX "(^|\n)the FreeDOS boot diskette is missing: ")
set(FREEDOS_REQUIRED OFF)
if(EXISTS ${PROJECT_SOURCE_DIR}/.git)
  # A checkout: without git to ask, take it that git holds the diskette.
  set(FREEDOS_REQUIRED ON)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} ls-files --
                            ${FREEDOS_DISKETTE}
                    OUTPUT_VARIABLE tracked RESULT_VARIABLE git_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(git_result EQUAL 0 AND tracked STREQUAL "")
      set(FREEDOS_REQUIRED OFF)
    endif()
  endif()
endif()

set(ctest_custom ${CMAKE_BINARY_DIR}/CTestCustom.cmake)
if(FREEDOS_REQUIRED)
  file(REMOVE ${ctest_custom})
else()
  string(CONCAT note "\"${CMAKE_COMMAND}\" -E env \"PYTHONPATH=${PROJECT_SOURCE_DIR}/tools\" "
              "\"${Python3_EXECUTABLE}\" \"${CMAKE_CURRENT_LIST_DIR}/freedos_note.py\"")
  file(WRITE ${ctest_custom} "set(CTEST_CUSTOM_POST_TEST [=[${note}]=])\n")
endif()

# freedos_tests(TEST...): tests of this folder that boot the FreeDOS diskette.
function(freedos_tests)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY LABELS freedos)
    if(NOT FREEDOS_REQUIRED)
      set_property(TEST ${test} PROPERTY SKIP_REGULAR_EXPRESSION "${FREEDOS_SKIP_REGEX}")
    endif()
  endforeach()
endfunction()
