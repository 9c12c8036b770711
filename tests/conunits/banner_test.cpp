// The banner's six lines.
#include "conunits/banner.h"

#include <gtest/gtest.h>

#include <string>

#include "conunits/console.h"
#include "tests/conunits/screen_test.h"
#include "tests/transcript.h"

namespace {

// Each case's five texts are template arguments, as the program's are.
template <Literal Name, Literal Description, Literal Version, Literal Date, Literal FirstYear>
void Show() {
  ShowBanner<Name, Description, Version, Date, FirstYear>();
}

struct BannerCase {
  const char* name;
  void (*show)();
  std::string transcript;
  int cursor_row = 6;  // below the two empty lines
};

class BannerTest : public ScreenTest, public testing::WithParamInterface<BannerCase> {};

TEST_P(BannerTest, WritesSixLines) {
  const BannerCase& c = GetParam();
  StartScreenWriter();
  c.show();
  EXPECT_EQ(Transcript(), c.transcript);
  EXPECT_EQ(machine().cursor_row, c.cursor_row);
  EXPECT_EQ(machine().cursor_column, 0);
}

// With "P", "1" and "D", the longest description whose line still is one
// text: 4 + 238 + 13 = 255 characters.
consteval Literal<239> LongDescription() {
  char text[239] = {};
  for (int i = 0; i < 238; ++i) text[i] = i < 150 ? 'd' : 'D';
  return Literal<239>(text);
}
const std::string k238 = std::string(150, 'd') + std::string(88, 'D');

const BannerCase kBannerCases[] = {
    {"Uartset", Show<"UARTSET", "Add COMM Port Address to Low Memory", "1.20", "07/27/91", "1989">,
     ScreenTranscript("uartset/banner.txt")},
    {"AllEmpty", Show<"", "", "", "", "">,
     R"(
 -  Version , 
Copyright (C) -91 dosmaint
Bug reports and comments: the dosmaint project
)"},
    {"FirstYearIsTheEndYear", Show<"X", "y", "2.0", "d", "91">,
     R"(
X - y Version 2.0, d
Copyright (C) 91-91 dosmaint
Bug reports and comments: the dosmaint project
)"},
    {"MixedCaseKept", Show<"Prog", "MiXeD cAsE  text", "1.20", "01/02/91", "1990">,
     R"(
Prog - MiXeD cAsE  text Version 1.20, 01/02/91
Copyright (C) 1990-91 dosmaint
Bug reports and comments: the dosmaint project
)"},
    // 255 characters on line 2: four rows.
    {"LongLineWraps", Show<"P", LongDescription(), "1", "D", "89">,
     "\nP - " + k238.substr(0, 76) + "\n" + k238.substr(76, 80) + "\n" + k238.substr(156, 80) +
         "\n" + k238.substr(236) + " Version 1, D\n" +
         "Copyright (C) 89-91 dosmaint\nBug reports and comments: the dosmaint project\n",
     9},
};

INSTANTIATE_TEST_SUITE_P(Texts, BannerTest, testing::ValuesIn(kBannerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
