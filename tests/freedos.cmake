# The tests that boot FreeDOS carry the label "freedos" (freedos_tests). The
# FreeDOS boot diskette is not in the tree: a session finds it when it runs
# (dospc.freedos: DOSMAINT_FREEDOS, then ../shared/freedos/freedos-720k.img
# beside the checkout), so a diskette put there later needs no new
# configure. Where neither is there, each of these tests ends on the line
# that says what is missing and how to provide it, and is skipped on it;
# after the tests, ctest prints that line once more (tests/freedos_note.py).
# Where DOSMAINT_FREEDOS_SHA256 requires the diskette (CI), that line reads
# otherwise and the tests fail; a diskette that cannot boot fails them too.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# What the line begins with, at the start of a line of the test's output
# (dospc.freedos.MISSING).
set(FREEDOS_SKIP_REGEX "(^|\n)the FreeDOS boot diskette is missing: ")

string(CONCAT note "\"${CMAKE_COMMAND}\" -E env \"PYTHONPATH=${PROJECT_SOURCE_DIR}/tools\" "
            "\"${Python3_EXECUTABLE}\" \"${CMAKE_CURRENT_LIST_DIR}/freedos_note.py\"")
file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake "set(CTEST_CUSTOM_POST_TEST [=[${note}]=])\n")

# freedos_tests(TEST...): tests of this folder that boot the FreeDOS diskette.
function(freedos_tests)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY LABELS freedos)
    set_property(TEST ${test} PROPERTY SKIP_REGULAR_EXPRESSION "${FREEDOS_SKIP_REGEX}")
  endforeach()
endfunction()
