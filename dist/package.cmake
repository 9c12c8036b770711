# cmake -DZIP=zip -DOUT=file.zip -DSTAGE=dir -DPROGRAMS=... -DMANUALS=...
# -DLSM=file -DLICENSE=file -DROOT=dir -DSOURCE_LIST=file -P package.cmake: lays the
# package out under STAGE and zips it.
file(REMOVE_RECURSE ${STAGE})
file(REMOVE ${OUT})
file(COPY ${LSM} DESTINATION ${STAGE}/APPINFO)
file(COPY ${PROGRAMS} DESTINATION ${STAGE}/BIN)
file(COPY ${MANUALS} ${LICENSE} DESTINATION ${STAGE}/DOC/DOSMAINT)
file(STRINGS ${SOURCE_LIST} sources)
foreach(source IN LISTS sources)
  if(EXISTS ${ROOT}/${source})
    get_filename_component(dir ${source} DIRECTORY)
    file(COPY ${ROOT}/${source} DESTINATION ${STAGE}/SOURCE/DOSMAINT/${dir})
  endif()
endforeach()
execute_process(COMMAND ${ZIP} -q -r -X ${OUT} APPINFO BIN DOC SOURCE
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zip failed (${result})")
endif()
