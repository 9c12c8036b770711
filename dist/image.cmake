# cmake -DMKFS_FAT=mkfs.fat -DMLABEL=mlabel -DMCOPY=mcopy -DKB=size -DOUT=file.img
# -DDATE_FILE=file -DFILES=... -P image.cmake: a data diskette of KB
# kilobytes holding FILES. mkfs.fat picks the standard layout for each drive
# size and writes the boot sector that a data diskette has: left in the
# drive at a restart, it says that it is not a bootable disk, waits for a key
# and asks the BIOS to boot again.
#
# The same FILES give the same bytes: the volume serial is made from the
# size and the files, and every date in the directory (the label's and each
# file's) is DATE_FILE's (source_date.py), in UTC. mtools takes the time
# from SOURCE_DATE_EPOCH and writes it as local time: TZ says which.
file(REMOVE ${OUT})
file(READ ${DATE_FILE} date)
string(STRIP "${date}" date)
set(content "${KB}")
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  file(SHA256 ${file} sum)
  string(APPEND content " ${name} ${sum}")
endforeach()
string(SHA256 serial "${content}")
string(SUBSTRING ${serial} 0 8 serial)
set(mtools ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${date} TZ=UTC0 MTOOLS_SKIP_CHECK=1)
function(step tool)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE output
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "${tool} failed (${result}): ${output}")
  endif()
endfunction()
step(mkfs.fat ${MKFS_FAT} -C -i ${serial} ${OUT} ${KB})
# The label through mlabel, not mkfs.fat -n: mkfs.fat dates it by the clock.
step(mlabel ${mtools} ${MLABEL} -i ${OUT} ::DOSMAINT)
step(mcopy ${mtools} ${MCOPY} -i ${OUT} ${FILES} ::)
