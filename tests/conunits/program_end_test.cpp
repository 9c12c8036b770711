// The end of UARTSET: the vectors go back, nothing after it runs, and the
// fatal-error report.
#include "conunits/program_end.h"

#include <gtest/gtest.h>

#include "conunits/screen_writer.h"
#include "platform/platform.h"
#include "tests/conunits/screen_test.h"

namespace {

using ProgramEndTest = ScreenTest;

bool ran_after_end = false;

TEST_F(ProgramEndTest, EndProgramGivesTheVectorsBackAndStops) {
  ran_after_end = false;
  int code = platform::RunProgram([] {
    platform::InstallBreakHandlers();
    EndProgram(42);
    ran_after_end = true;
  });
  EXPECT_EQ(code, 42);
  EXPECT_FALSE(ran_after_end);
  EXPECT_FALSE(machine().break_handlers_installed);
  EXPECT_EQ(machine().break_handler_restores, 1);
}

TEST_F(ProgramEndTest, HeapOverflowReportsThroughStandardOutput) {
  int code = platform::RunProgram([] {
    platform::InstallBreakHandlers();
    StartScreenWriter();
    HeapOverflowError();
  });
  EXPECT_EQ(code, 203);
  EXPECT_EQ(machine().standard_output, "Runtime error 203 at 0000:0000.\r\n");
  EXPECT_EQ(Transcript(), "");
  EXPECT_FALSE(machine().break_handlers_installed);
  EXPECT_EQ(machine().break_handler_restores, 1);
}

}  // namespace
