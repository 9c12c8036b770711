// The banner writes the caller's texts as they are: each is already a text
// of at most 255 characters, and nothing changes them while it writes.
#include "conunits/banner.h"

#include "conunits/console.h"

void ShowBanner(TextRef name, TextRef description, TextRef version, TextRef date,
                TextRef first_year) {
  WriteLine();
  Write(name);
  Write(Lit<" - ">);
  Write(description);
  Write(Lit<" Version ">);
  Write(version);
  Write(Lit<", ">);
  WriteLine(date);
  Write(Lit<"Copyright (C) ">);
  Write(first_year);
  WriteLine(Lit<"-91 dosmaint">);
  WriteLine(Lit<"Bug reports and comments: the dosmaint project">);
  WriteLine();
  WriteLine();
}
