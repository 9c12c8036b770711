// The end of UARTSET: the vectors go back, nothing after it runs, and the
// fatal-error report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "conunits/console.h"
#include "platform/platform.h"
#include "tests/code_place.h"
#include "tests/conunits/screen_test.h"

// Two places the report can come from; outside the anonymous namespace, so
// that the test image names them.
[[gnu::noinline]] void RaiseHeapOverflowFirst() {
  HeapOverflowError();
}
[[gnu::noinline]] void RaiseHeapOverflowSecond() {
  platform::InstallBreakHandlers();
  HeapOverflowError();
}

namespace {

using testing::HasSubstr;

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

struct CallerCase {
  const char* name;
  void (*entry)();
};

class HeapOverflowTest : public ScreenTest, public testing::WithParamInterface<CallerCase> {};

// The report goes through standard output, never to the screen, and names
// the place of the call.
TEST_P(HeapOverflowTest, ReportsTheCallersPlaceThroughStandardOutput) {
  int code = platform::RunProgram([] {
    platform::InstallBreakHandlers();
    StartScreenWriter();
    GetParam().entry();
  });
  EXPECT_EQ(code, 203);
  ASSERT_EQ(machine().code_places.size(), 1u);
  const platform::CodePlace& place = machine().code_places[0];
  EXPECT_THAT(FunctionOfCall(place.address), HasSubstr(GetParam().name));
  EXPECT_EQ(machine().standard_output, HeapOverflowReport(place));
  EXPECT_EQ(Transcript(), "");
  EXPECT_FALSE(machine().break_handlers_installed);
  EXPECT_EQ(machine().break_handler_restores, 1);
}

const CallerCase kCallers[] = {
    {"RaiseHeapOverflowFirst", RaiseHeapOverflowFirst},
    {"RaiseHeapOverflowSecond", RaiseHeapOverflowSecond},
};

INSTANTIATE_TEST_SUITE_P(Callers, HeapOverflowTest, testing::ValuesIn(kCallers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
