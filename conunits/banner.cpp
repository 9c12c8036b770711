// The banner's lines, each checked for the break key as any other line.
#include "conunits/banner.h"

#include "conunits/console.h"

void WriteBanner(TextRef title_line, TextRef copyright_line) {
  WriteLine();
  WriteLine(title_line);
  WriteLine(copyright_line);
  WriteLine(Lit<"Bug reports and comments: the dosmaint project">);
  WriteLine();
  WriteLine();
}
