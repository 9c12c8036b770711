// The end of UARTSET: the vectors go back, nothing after it runs, and the
// fatal-error report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "conunits/console.h"
#include "platform/platform.h"
#include "tests/code_place.h"
#include "tests/conunits/screen_test.h"
#include "tests/transcript.h"

// Two places the report can come from; outside the anonymous namespace, so
// that the test image names them.
[[gnu::noinline]] void RaiseHeapOverflowFirst() {
  platform::RaiseFatalError();
}
[[gnu::noinline]] void RaiseHeapOverflowSecond() {
  platform::InstallBreakHandlers();
  platform::RaiseFatalError();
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

struct PlaceCase {
  uint16_t place;
  const char* digits;
};

class FatalErrorTest : public ScreenTest, public testing::WithParamInterface<PlaceCase> {};

// FatalError itself, with the place the DOS stub would give it: four
// upper-case hexadecimal digits, every time, whatever came before.
TEST_P(FatalErrorTest, ReportsThePlaceInHexadecimal) {
  for (int run = 0; run < 2; ++run) {
    platform::ResetMachine();
    int code = platform::RunProgram([] {
      platform::InstallBreakHandlers();
      FatalError(GetParam().place);
    });
    EXPECT_EQ(code, 203);
    EXPECT_EQ(machine().standard_output,
              ReadTranscript("uartset/runtime_error_203_at.txt") + GetParam().digits + ".\r\n");
    EXPECT_FALSE(machine().break_handlers_installed);
    EXPECT_TRUE(machine().code_places.empty());
  }
}

const PlaceCase kPlaces[] = {
    {0x0000, "0000"}, {0x0100, "0100"}, {0x07FF, "07FF"}, {0xABCD, "ABCD"}, {0xFFFF, "FFFF"}};

INSTANTIATE_TEST_SUITE_P(Places, FatalErrorTest, testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.digits); });

// The start-up's report where the memory granted is too small: fatal error
// 203 at the start-up's own place, 0000, up to its '$'.
TEST(NoRoomReportTest, IsFatalError203AtTheStartUp) {
  std::string text = kNoRoomReport;
  EXPECT_EQ(text, ReadTranscript("uartset/runtime_error_203_at.txt") + "0000.\r\n$");
  EXPECT_EQ(text.find('$'), text.size() - 1);
  EXPECT_EQ(kNoRoomExitCode, 203);
}

}  // namespace
