# cmake -DZIP=zip -DMFORMAT=mformat -DOUT=file.jsdos -DSTAGE=dir -DCONF=file
# -DFILES=... -P bundle.cmake: the player's bundle, a zip holding
# .jsdos/dosbox.conf, .jsdos/jsdos.json and, at its root, what drive C:
# holds: FILES and FLOPPY.IMG, an empty 1.44 MB diskette for drive A:.
file(REMOVE_RECURSE ${STAGE})
file(REMOVE ${OUT})
file(MAKE_DIRECTORY ${STAGE}/.jsdos)
file(COPY ${CONF} DESTINATION ${STAGE}/.jsdos)
file(WRITE ${STAGE}/.jsdos/jsdos.json "{\"version\":\"8\"}\n")
file(COPY ${FILES} DESTINATION ${STAGE})
execute_process(COMMAND ${MFORMAT} -C -f 1440 -v CLEANING -i ${STAGE}/FLOPPY.IMG ::
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mformat failed (${result})")
endif()
file(GLOB names LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
execute_process(COMMAND ${ZIP} -q -r -X ${OUT} .jsdos ${names}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zip failed (${result})")
endif()
