# cmake -DMKFS_FAT=mkfs.fat -DMCOPY=mcopy -DKB=size -DOUT=file.img -DFILES=...
# -P image.cmake: a data diskette of KB kilobytes holding FILES. mkfs.fat
# picks the standard layout for each drive size and writes the boot sector
# that a data diskette has: left in the drive at a restart, it says that it
# is not a bootable disk, waits for a key and asks the BIOS to boot again.
file(REMOVE ${OUT})
execute_process(COMMAND ${MKFS_FAT} -C -n DOSMAINT ${OUT} ${KB}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "mkfs.fat failed (${result}): ${output}")
endif()
execute_process(COMMAND ${MCOPY} -i ${OUT} ${FILES} ::
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "mcopy failed (${result}): ${output}")
endif()
