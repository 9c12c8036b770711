// The banner writes from its own copies of the caller's texts.
#include "conunits/banner.h"

#include "conunits/console.h"

namespace {

enum Piece : uint8_t { kName, kDescription, kVersion, kDate, kFirstYear, kPieces };

}  // namespace

void ShowBanner(TextRef name, TextRef description, TextRef version, TextRef date,
                TextRef first_year) {
  const TextRef given[kPieces] = {name, description, version, date, first_year};
  BoundedText<255> copy[kPieces];
  for (uint8_t i = 0; i < kPieces; ++i) copy[i].Assign(given[i]);

  WriteLine();
  Write(copy[kName].Ref());
  Write(Lit<" - ">);
  Write(copy[kDescription].Ref());
  Write(Lit<" Version ">);
  Write(copy[kVersion].Ref());
  Write(Lit<", ">);
  WriteLine(copy[kDate].Ref());
  Write(Lit<"Copyright (C) ">);
  Write(copy[kFirstYear].Ref());
  WriteLine(Lit<"-91 dosmaint">);
  WriteLine(Lit<"Bug reports and comments: the dosmaint project">);
  WriteLine();
  WriteLine();
}
