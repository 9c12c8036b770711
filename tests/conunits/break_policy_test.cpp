// The break key ends UARTSET at the end of a line, and only there.
#include <gtest/gtest.h>

#include "conunits/console.h"
#include "platform/platform.h"
#include "tests/conunits/screen_test.h"

namespace {

using BreakPolicyTest = ScreenTest;

bool ran_after_end = false;

TEST_F(BreakPolicyTest, BreakTakesEffectAtTheNextLineEnd) {
  machine().break_after_cells = 1;
  machine().keyboard = {0x2E03, 0x1C0D};
  ran_after_end = false;
  int code = platform::RunProgram([] {
    platform::InstallBreakHandlers();
    StartScreenWriter();
    Write(Lit<"ab">);
    Write(Lit<"c">);
    WriteLine(Lit<"d">);
    ran_after_end = true;
    WriteLine(Lit<"never">);
  });
  EXPECT_EQ(code, 255);
  EXPECT_FALSE(ran_after_end);
  EXPECT_EQ(Transcript(), "abcd\n^C\n");
  EXPECT_EQ(machine().cursor_row, 2);
  EXPECT_TRUE(machine().keyboard.empty());
  EXPECT_EQ(machine().break_handler_restores, 1);
  EXPECT_EQ(machine().standard_output, "");
}

TEST_F(BreakPolicyTest, NoBreakWithoutALineEnd) {
  machine().break_after_cells = 0;
  int code = platform::RunProgram([] {
    platform::InstallBreakHandlers();
    StartScreenWriter();
    Write(Lit<"abc">);
  });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(Transcript(), "abc\n");
}

}  // namespace
