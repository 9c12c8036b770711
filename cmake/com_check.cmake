# The checks of a .COM program right after its link (add_com_program): the
# flat COM is copied out of the linked ELF, then
# - its size against MAX_SIZE;
# - the code that runs before the start-up's processor check against the
#   8086's instructions (tools/cpu_check.py); a program with its own
#   start-up (OWN_START_UP), all of its code;
# - but for OWN_START_UP, its stack against its deepest path
#   (tools/stack_depth.py), which also checks that code, data, stack and
#   heap room fit the segment.
# Any that fails removes the program and the ELF, so that no build goes on
# with it and the next one links and checks it again. (A global that needs
# a constructor fails the link itself: platform/dos/com.ld.)
function(fail why)
  file(REMOVE ${COM} ${ELF})
  message(FATAL_ERROR "${why}")
endfunction()

get_filename_component(name ${COM} NAME)
get_filename_component(dir ${COM} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${OBJCOPY} -O binary ${ELF} ${COM} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("${name}: objcopy could not copy the program out of ${ELF}")
endif()
file(SIZE ${COM} size)
if(size GREATER MAX_SIZE)
  fail("${name}: ${size} bytes: the .COM program is above its size limit (MAX_SIZE ${MAX_SIZE})")
endif()
set(whole)
if(OWN_START_UP)
  set(whole --whole)
endif()
execute_process(COMMAND ${PYTHON} ${CPU_SCRIPT} ${ELF} --objdump ${OBJDUMP} ${whole}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("${name}: code that runs before the processor check needs more than an 8086")
endif()
if(NOT OWN_START_UP)
  execute_process(COMMAND ${PYTHON} ${STACK_SCRIPT} ${ELF} --objdump ${OBJDUMP}
                          --interrupt-room ${INTERRUPT_ROOM} --check
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("${name}: the stack check failed")
  endif()
endif()
