// The banner's six lines.
#include "conunits/banner.h"

#include <gtest/gtest.h>

#include <string>

#include "conunits/console.h"
#include "tests/conunits/screen_test.h"
#include "tests/conunits/text_helpers.h"
#include "tests/transcript.h"

namespace {

struct BannerCase {
  const char* name;
  std::string program, description, version, date, first_year;
  std::string transcript;
  int cursor_row = 6;  // below the two empty lines
};

class BannerTest : public ScreenTest, public testing::WithParamInterface<BannerCase> {};

TEST_P(BannerTest, WritesSixLines) {
  const BannerCase& c = GetParam();
  StartScreenWriter();
  ShowBanner(Bounded(c.program).Ref(), Bounded(c.description).Ref(), Bounded(c.version).Ref(),
             Bounded(c.date).Ref(), Bounded(c.first_year).Ref());
  EXPECT_EQ(Transcript(), c.transcript);
  EXPECT_EQ(machine().cursor_row, c.cursor_row);
  EXPECT_EQ(machine().cursor_column, 0);
}

const std::string k255 = std::string(150, 'd') + std::string(105, 'D');

const BannerCase kBannerCases[] = {
    {"Uartset", "UARTSET", "Add COMM Port Address to Low Memory", "1.20", "07/27/91", "1989",
     ScreenTranscript("uartset/banner.txt")},
    {"AllEmpty", "", "", "", "", "",
     R"(
 -  Version , 
Copyright (C) -91 dosmaint
Bug reports and comments: the dosmaint project
)"},
    {"FirstYearIsTheEndYear", "X", "y", "2.0", "d", "91",
     R"(
X - y Version 2.0, d
Copyright (C) 91-91 dosmaint
Bug reports and comments: the dosmaint project
)"},
    {"MixedCaseKept", "Prog", "MiXeD cAsE  text", "1.20", "01/02/91", "1990",
     R"(
Prog - MiXeD cAsE  text Version 1.20, 01/02/91
Copyright (C) 1990-91 dosmaint
Bug reports and comments: the dosmaint project
)"},
    // 1 + 3 + 255 + 9 + 1 + 2 + 1 = 272 characters on line 2: four rows.
    {"LongLineWraps", "P", k255, "1", "D", "89",
     "\nP - " + k255.substr(0, 76) + "\n" + k255.substr(76, 80) + "\n" + k255.substr(156, 80) +
         "\n" + k255.substr(236, 19) + " Version 1, D\n" +
         "Copyright (C) 89-91 dosmaint\nBug reports and comments: the dosmaint project\n",
     9},
};

INSTANTIATE_TEST_SUITE_P(Texts, BannerTest, testing::ValuesIn(kBannerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
