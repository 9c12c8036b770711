// The banner's six lines.
#include "conunits/banner.h"

#include <gtest/gtest.h>

#include <string>

#include "conunits/console.h"
#include "tests/conunits/screen_test.h"
#include "tests/transcript.h"

namespace {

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

// Descriptions of 238 characters (150 'd', then 88 'D') and of 300 (150
// 'd', then 150 'D'), as string literals, which the banner takes.
#define D50 "dddddddddddddddddddddddddddddddddddddddddddddddddd"
#define U50 "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD"
#define kDescription238 D50 D50 D50 U50 "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD"
#define kDescription300 D50 D50 D50 U50 U50 U50
const std::string k238 = std::string(150, 'd') + std::string(88, 'D');
const std::string k300 = std::string(150, 'd') + std::string(150, 'D');

// Each case's five texts are string literals, as the program's are.
const BannerCase kBannerCases[] = {
    {"Uartset",
     [] {
       ShowBanner("UARTSET", "Add COMM Port Address to Low Memory", "1.20", "07/27/91", "1989");
     },
     ScreenTranscript("uartset/banner.txt")},
    {"AllEmpty", [] { ShowBanner("", "", "", "", ""); },
     R"(
 -  Version , 
Copyright (C) -91 dosmaint
Bug reports and comments: the dosmaint project
)"},
    {"FirstYearIsTheEndYear", [] { ShowBanner("X", "y", "2.0", "d", "91"); },
     R"(
X - y Version 2.0, d
Copyright (C) 91-91 dosmaint
Bug reports and comments: the dosmaint project
)"},
    {"MixedCaseKept", [] { ShowBanner("Prog", "MiXeD cAsE  text", "1.20", "01/02/91", "1990"); },
     R"(
Prog - MiXeD cAsE  text Version 1.20, 01/02/91
Copyright (C) 1990-91 dosmaint
Bug reports and comments: the dosmaint project
)"},
    // 255 characters on line 2: four rows.
    {"LongLineWraps", [] { ShowBanner("P", kDescription238, "1", "D", "89"); },
     "\nP - " + k238.substr(0, 76) + "\n" + k238.substr(76, 80) + "\n" + k238.substr(156, 80) +
         "\n" + k238.substr(236) + " Version 1, D\n" +
         "Copyright (C) 89-91 dosmaint\nBug reports and comments: the dosmaint project\n",
     9},
    // A line is one C string: no length byte limits it to 255 characters.
    // 317 characters on line 2: four rows.
    {"LineBeyond255Characters", [] { ShowBanner("P", kDescription300, "1", "D", "89"); },
     "\nP - " + k300.substr(0, 76) + "\n" + k300.substr(76, 80) + "\n" + k300.substr(156, 80) +
         "\n" + k300.substr(236) + " Version 1, D\n" +
         "Copyright (C) 89-91 dosmaint\nBug reports and comments: the dosmaint project\n",
     9},
};

INSTANTIATE_TEST_SUITE_P(Texts, BannerTest, testing::ValuesIn(kBannerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
