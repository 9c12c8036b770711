# Prints the size of a .COM program against its limit (run after each build).
file(SIZE ${COM} size)
get_filename_component(name ${COM} NAME)
message(STATUS "${name}: ${size} bytes (limit ${MAX_SIZE})")
if(size GREATER MAX_SIZE)
  message(FATAL_ERROR "${name} is ${size} bytes, above its limit of ${MAX_SIZE}")
endif()
