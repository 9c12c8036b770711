# A DosBuild test: builds TARGET in the DOS build (BUILD_DIR), a program
# made to fail one of the build's checks, and passes only where that build
# fails (its exit status is not 0), its output says why (the regular
# expression EXPECT), and it leaves no COM behind. A check that only prints
# its message while the build goes on fails here.
#   cmake -DBUILD_DIR=dir -DTARGET=name -DCOM=path -DEXPECT=regex -P build_fails.cmake
file(REMOVE ${COM})  # one from an earlier build would hide a build that went on
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
set(wrong)
if(status EQUAL 0)
  list(APPEND wrong "the build of ${TARGET} succeeded")
endif()
if(NOT output MATCHES "${EXPECT}")
  list(APPEND wrong "its output does not say \"${EXPECT}\"")
endif()
if(EXISTS ${COM})
  list(APPEND wrong "it left ${COM}")
endif()
if(wrong)
  list(JOIN wrong "; " wrong)
  message(FATAL_ERROR "${wrong}")
endif()
message("${TARGET}: the build failed, as it must")
