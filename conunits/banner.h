// The program banner that opens every run of UARTSET.
#pragma once

#include "conunits/bounded_text.h"

// Six lines: an empty line; name, description, version and date; the
// copyright line from `first_year` to 91; the contact line; two empty lines.
void ShowBanner(TextRef name, TextRef description, TextRef version, TextRef date,
                TextRef first_year);
