# cmake -DZIP=zip -DOUT=file.zip -DSTAGE=dir -DPROGRAMS=... -DMANUALS=...
# -DLSM=file -DLICENSE=file -DDESCRIPTION=file -DROOT=dir -DSOURCE_LIST=file
# -P package.cmake: lays the package out under STAGE and zips it. Every name
# in it is 8.3, as DOS's unzip needs; the source tree keeps its own names and
# line ends inside SOURCE/DOSMAINT/SOURCES.ZIP, all in one folder, dosmaint/,
# so that it unpacks into a folder of its own. Nothing lies at the top of the
# package: a FreeDOS package holds only folders of the DOS directory it is
# installed in.
file(REMOVE ${STAGE}/tree/dosmaint)  # a link to the tree, left by a run that failed
file(REMOVE_RECURSE ${STAGE})
file(REMOVE ${OUT})
file(COPY ${LSM} DESTINATION ${STAGE}/APPINFO)
file(COPY ${PROGRAMS} DESTINATION ${STAGE}/BIN)
file(COPY ${MANUALS} ${LICENSE} ${DESCRIPTION} DESTINATION ${STAGE}/DOC/DOSMAINT)

# The sources that are there (a tracked file may have been deleted since),
# zipped from the tree itself by their paths, through a link named as their
# folder in the zip (zip stores what a link points to).
set(top dosmaint)
file(STRINGS ${SOURCE_LIST} sources)
set(present)
foreach(source IN LISTS sources)
  if(EXISTS ${ROOT}/${source})
    string(APPEND present "${top}/${source}\n")
  endif()
endforeach()
file(WRITE ${STAGE}/sources.lst "${present}")
file(MAKE_DIRECTORY ${STAGE}/SOURCE/DOSMAINT ${STAGE}/tree)
file(CREATE_LINK ${ROOT} ${STAGE}/tree/${top} SYMBOLIC)
execute_process(COMMAND ${ZIP} -q -9 -X ${STAGE}/SOURCE/DOSMAINT/SOURCES.ZIP -@
                INPUT_FILE ${STAGE}/sources.lst WORKING_DIRECTORY ${STAGE}/tree
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zip of the sources failed (${result})")
endif()
file(REMOVE ${STAGE}/sources.lst ${STAGE}/tree/${top})  # the link alone, not the tree
file(REMOVE_RECURSE ${STAGE}/tree)

# -k: DOS names and attributes, as FreeDOS makes its packages.
execute_process(COMMAND ${ZIP} -q -9 -r -k -X ${OUT} APPINFO BIN DOC SOURCE
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zip failed (${result})")
endif()
