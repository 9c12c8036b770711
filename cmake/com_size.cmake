# Prints the size of a .COM program against its limit, in every build
# (cmake/com_check.cmake fails the link above it).
file(SIZE ${COM} size)
get_filename_component(name ${COM} NAME)
message(STATUS "${name}: ${size} bytes (limit ${MAX_SIZE})")
