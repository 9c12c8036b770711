# cmake -DFILES=a;b;... -DOUT=file -P checksums.cmake: a line per file in
# sha256sum's format, "<sum>  <name>", with CRLF line ends as the other DOS
# texts have them; "sha256sum -c" checks the files in the folder that holds
# them.
set(text "")
foreach(file IN LISTS FILES)
  file(SHA256 ${file} sum)
  get_filename_component(name ${file} NAME)
  string(APPEND text "${sum}  ${name}\r\n")
endforeach()
file(WRITE ${OUT} "${text}")
