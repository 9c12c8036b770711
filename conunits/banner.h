// The program banner that opens every run of UARTSET: all of it is built
// when the program is, so this header is the whole unit.
#pragma once

#include "conunits/console.h"

// Six lines: an empty line; name, description, version and date; the
// copyright line from `first_year` to 91; the contact line; two empty lines.
// The five texts are string literals, known when the program is built, so
// they are joined then into one block of lines, written as one text.
#define ShowBanner(name, description, version, date, first_year)       \
  WriteLines("\n" name " - " description " Version " version ", " date \
             "\n"                                                      \
             "Copyright (C) " first_year                               \
             "-91 dosmaint\n"                                          \
             "Bug reports and comments: the dosmaint project\n"        \
             "\n"                                                      \
             "\n")
