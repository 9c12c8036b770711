# cmake -DIN=file -DOUT=file -P dos_text.cmake: copies a text with its line
# ends made CRLF, as DOS's TYPE and editors expect.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
