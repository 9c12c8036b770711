# The checks of a .COM program right after its link (add_com_program); any
# that fails removes the program, so that no build goes on with it:
# - its size against MAX_SIZE;
# - its code against the 8086's instructions (tools/cpu_check.py);
# - no global that needs a constructor (the compiler lists those in segment
#   XI, for start-up code that calls them: the project's calls none);
# - with STACK_CHECK, its stack against its deepest path (tools/stack_depth.py),
#   which also checks that code, data, stack and heap room fit the segment.
function(fail why)
  file(REMOVE ${COM})
  message(FATAL_ERROR "${why}")
endfunction()

get_filename_component(name ${COM} NAME)
file(SIZE ${COM} size)
if(size GREATER MAX_SIZE)
  fail("${name}: ${size} bytes: the .COM program is above its size limit (MAX_SIZE ${MAX_SIZE})")
endif()
file(STRINGS ${MAP} constructors REGEX "^XI +")
if(constructors AND NOT constructors MATCHES " 00000000$")
  fail("${name}: a global needs a constructor, which nothing would run: give it none")
endif()
execute_process(COMMAND ${PYTHON} ${CPU_SCRIPT} ${COM} --map ${MAP} --objdump ${OBJDUMP}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("${name}: its code needs more than an 8086")
endif()
if(STACK_CHECK)
  execute_process(COMMAND ${PYTHON} ${STACK_SCRIPT} ${COM} --map ${MAP} --objdump ${OBJDUMP}
                          --interrupt-room ${INTERRUPT_ROOM} --check
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("${name}: the stack check failed")
  endif()
endif()
