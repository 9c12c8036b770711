// The break key ends UARTSET at the end of a line, and only there.
#include <gtest/gtest.h>

#include "conunits/console.h"
#include "platform/platform.h"
#include "tests/conunits/screen_test.h"

namespace {

using LineEndTest = ScreenTest;

bool ran_after_end = false;

TEST_F(LineEndTest, BreakTakesEffectAtTheNextLineEnd) {
  machine().break_after_cells = 1;
  machine().keyboard = {0x2E03, 0x1C0D};
  ran_after_end = false;
  int code = platform::RunProgram([] {
    platform::InstallBreakHandlers();
    StartScreenWriter();
    Write("ab");
    Write("c");
    Write("d");
    WriteLine();
    ran_after_end = true;
    Write("never");
    WriteLine();
  });
  EXPECT_EQ(code, 255);
  EXPECT_FALSE(ran_after_end);
  EXPECT_EQ(Transcript(), "abcd\n^C\n");
  EXPECT_EQ(machine().cursor_row, 2);
  EXPECT_TRUE(machine().keyboard.empty());
  EXPECT_EQ(machine().break_handler_restores, 1);
  EXPECT_EQ(machine().standard_output, "");
}

TEST_F(LineEndTest, WriteLinesEndsEachLine) {
  StartScreenWriter();
  WriteLines("ab\n\nc\n");
  EXPECT_EQ(Transcript(), "ab\n\nc\n");
  EXPECT_EQ(machine().cursor_row, 3);
  EXPECT_EQ(machine().cursor_column, 0);
}

// Lines that hold nothing are line ends alone; no lines write nothing.
TEST_F(LineEndTest, WriteLinesOfEmptyLinesEndsLinesOnly) {
  StartScreenWriter();
  WriteLines("");
  EXPECT_EQ(Transcript(), "");
  EXPECT_EQ(machine().cursor_row, 0);
  WriteLines("\n\n");
  WriteLines("x\n");
  EXPECT_EQ(Transcript(), "\n\nx\n");
  EXPECT_EQ(machine().cursor_row, 3);
  EXPECT_EQ(machine().cursor_column, 0);
}

// Each line of WriteLines is checked for the break key as WriteLine checks
// it: the break takes effect after the line being written, not the last.
TEST_F(LineEndTest, WriteLinesTakesTheBreakAfterEachLine) {
  machine().break_after_cells = 1;
  int code = platform::RunProgram([] {
    platform::InstallBreakHandlers();
    StartScreenWriter();
    WriteLines("ab\n\nnever\n");
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(Transcript(), "ab\n^C\n");
}

TEST_F(LineEndTest, NoBreakWithoutALineEnd) {
  machine().break_after_cells = 0;
  int code = platform::RunProgram([] {
    platform::InstallBreakHandlers();
    StartScreenWriter();
    Write("abc");
  });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(Transcript(), "abc\n");
}

}  // namespace
