// The in-memory PC itself: the tests of the programs rely on these answers.
#include "platform/host/fake_machine.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/machine_test.h"

namespace {

using platform::TheMachine;

class FakeMachineTest : public MachineTest {};

TEST_F(FakeMachineTest, StartsAsAColourTextPcWithTwoSerialPorts) {
  EXPECT_EQ(platform::FarRead16(0x40, 0x00), 0x03F8);
  EXPECT_EQ(platform::FarRead16(0x40, 0x02), 0x02F8);
  EXPECT_EQ(platform::FarRead16(0x40, 0x04), 0x0000);
  EXPECT_EQ(platform::FarRead8(0x40, 0x11), 0xD4);
  EXPECT_EQ(platform::FarRead8(0x40, 0x49), 3);
  EXPECT_EQ(platform::FarRead16(0x40, 0x4A), 80);
  EXPECT_EQ(platform::FarRead8(0x40, 0x84), 24);
  EXPECT_EQ(platform::FarRead16(0xB800, 0), 0x0720);
  EXPECT_EQ(machine().ScreenText(), "");
}

TEST_F(FakeMachineTest, CommandTailHoldsLengthTextAndCr) {
  machine().SetCommandTail(" COM3 3E8");
  const uint8_t* tail = platform::CommandTail();
  EXPECT_EQ(tail[0], 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail + 1), 9), " COM3 3E8");
  EXPECT_EQ(tail[10], '\r');
}

TEST_F(FakeMachineTest, CommandTailIsCutTo127Characters) {
  machine().SetCommandTail(std::string(200, 'x'));
  EXPECT_EQ(platform::CommandTail()[0], 127);
  EXPECT_EQ(platform::CommandTail()[127], 'x');
}

TEST_F(FakeMachineTest, WordsAreLowByteFirst) {
  platform::FarWrite16(0x40, 0x04, 0x03E8);
  EXPECT_EQ(machine().bda[0x04], 0xE8);
  EXPECT_EQ(machine().bda[0x05], 0x03);
}

TEST_F(FakeMachineTest, SameLinearAddressThroughAnotherSegment) {
  platform::FarWrite8(0x0000, 0x0411, 0x42);
  EXPECT_EQ(platform::FarRead8(0x0040, 0x0011), 0x42);
}

TEST_F(FakeMachineTest, StrayAccessIsReportedAsAFault) {
  platform::FarWrite8(0x1234, 0, 1);
  ASSERT_EQ(machine().faults.size(), 1u);
  EXPECT_EQ(machine().faults[0], "far access 1234:0000");
  machine().faults.clear();
}

TEST_F(FakeMachineTest, ScreenTextReadsMonochromeMemoryInMode7) {
  machine().SetTextMode(7, 80, 25);
  platform::FarWrite16(0xB000, 2 * 81, 0x0741);
  EXPECT_EQ(machine().ScreenText(), "\n A\n");
}

// Three rows of four cells, a cell beyond them that must stay as it is.
TEST_F(FakeMachineTest, FarScrollUpMovesTheRowsUpAndFillsTheLast) {
  for (uint16_t cell = 0; cell < 13; ++cell) platform::FarWrite16(0xB800, 2 * cell, 0x0100 + cell);
  long cells_before = machine().cells_written;
  platform::FarScrollUp(0xB800, 8, 24, 0x1E20);
  std::vector<uint16_t> cells;
  for (uint16_t cell = 0; cell < 13; ++cell) cells.push_back(platform::FarRead16(0xB800, 2 * cell));
  EXPECT_EQ(cells, (std::vector<uint16_t>{0x0104, 0x0105, 0x0106, 0x0107, 0x0108, 0x0109, 0x010A,
                                          0x010B, 0x1E20, 0x1E20, 0x1E20, 0x1E20, 0x010C}));
  EXPECT_EQ(machine().cells_written - cells_before, 12);  // each cell of the screen once
}

TEST_F(FakeMachineTest, FarScrollUpOfOneRowOnlyFillsIt) {
  platform::FarWrite16(0xB000, 0, 0x0741);
  platform::FarWrite16(0xB000, 2, 0x0742);
  platform::FarScrollUp(0xB000, 4, 4, 0x0720);
  EXPECT_EQ(platform::FarRead16(0xB000, 0), 0x0720);
  EXPECT_EQ(platform::FarRead16(0xB000, 2), 0x0720);
}

TEST_F(FakeMachineTest, FarScrollUpBeyondItsScreenIsAFault) {
  platform::FarWrite16(0xB800, 0, 0x0741);
  platform::FarScrollUp(0xB800, 160, 0, 0x0720);
  EXPECT_EQ(platform::FarRead16(0xB800, 0), 0x0741);
  ASSERT_EQ(machine().faults, std::vector<std::string>{"FarScrollUp outside its contract"});
  machine().faults.clear();
}

struct ModeCase {
  const char* name;
  uint8_t mode;
  uint16_t columns, page_size, crtc, segment;
};

class SetVideoModeTest : public MachineTest, public testing::WithParamInterface<ModeCase> {};

// As a BIOS does: the data area's video fields, the cursor home, the page blank.
TEST_P(SetVideoModeTest, FillsTheVideoFieldsAndBlanksThePage) {
  const ModeCase& c = GetParam();
  platform::FarWrite16(c.segment, 0, 0x1E41);
  platform::SetCursor(5, 5);
  platform::SetVideoMode(c.mode);
  EXPECT_EQ(machine().bda[0x49], c.mode);
  EXPECT_EQ(machine().Word(0x4A), c.columns);
  EXPECT_EQ(machine().Word(0x4C), c.page_size);
  EXPECT_EQ(machine().Word(0x63), c.crtc);
  EXPECT_EQ(machine().bda[0x84], 24);
  EXPECT_EQ(machine().Word(0x50), 0);
  EXPECT_EQ(machine().cursor_row, 0);
  EXPECT_EQ(platform::FarRead16(c.segment, 0), 0x0720);
  EXPECT_EQ(machine().video_mode_sets, 1);
}

const ModeCase kModeCases[] = {
    {"Mode1", 0x01, 40, 0x0800, 0x3D4, 0xB800},
    {"Mode3", 0x03, 80, 0x1000, 0x3D4, 0xB800},
    {"Mode7", 0x07, 80, 0x1000, 0x3B4, 0xB000},
};

INSTANTIATE_TEST_SUITE_P(Modes, SetVideoModeTest, testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeMachineTest, SetCursorMirrorsTheDataArea) {
  platform::SetCursor(24, 79);
  EXPECT_EQ(machine().bda[0x50], 79);
  EXPECT_EQ(machine().bda[0x51], 24);
}

TEST_F(FakeMachineTest, HeapRunsOut) {
  machine().heap_free = 100;
  EXPECT_NE(platform::Allocate(60), nullptr);
  EXPECT_EQ(platform::Allocate(60), nullptr);
  EXPECT_NE(platform::Allocate(40), nullptr);
}

TEST_F(FakeMachineTest, BreakCountsOnlyWhileHandlersAreInstalled) {
  machine().break_after_cells = 1;
  platform::FarWrite16(0xB800, 0, 0x0741);
  EXPECT_FALSE(platform::BreakPressed());
  platform::InstallBreakHandlers();
  EXPECT_TRUE(platform::BreakPressed());
  platform::RestoreBreakHandlers();
  EXPECT_FALSE(platform::BreakPressed());
}

TEST_F(FakeMachineTest, DisplayStringStopsAtTheDollar) {
  platform::DisplayString("Done\r\n$ignored");
  EXPECT_EQ(machine().standard_output, "Done\r\n");
}

TEST_F(FakeMachineTest, DisplayStringWithoutDollarStopsAtItsBuffersEnd) {
  const char no_dollar[] = "Done\r\n";
  platform::DisplayString(no_dollar);
  EXPECT_EQ(machine().standard_output, "");
  ASSERT_EQ(machine().faults, std::vector<std::string>{"DisplayString without '$'"});
  machine().faults.clear();
}

TEST_F(FakeMachineTest, ResetKeepsReferencesToTheMachine) {
  platform::FakeMachine& before = TheMachine();
  before.heap_free = 1;
  before.standard_output = "x";
  platform::ResetMachine();
  ASSERT_EQ(&TheMachine(), &before);
  EXPECT_EQ(before.heap_free, platform::FakeMachine().heap_free);
  EXPECT_EQ(before.standard_output, "");
}

TEST_F(FakeMachineTest, ConsoleInputThatRunsDryIsAHang) {
  machine().standard_input = {'x'};
  int code = platform::RunProgram([] {
    (void)platform::ReadCharNoEcho();
    (void)platform::ReadCharNoEcho();
  });
  EXPECT_EQ(code, -2);
}

struct EndedInputCase {
  const char* name;
  platform::StdinKind kind;
};

class EndedInputTest : public MachineTest, public testing::WithParamInterface<EndedInputCase> {};

// As DOS does, 00h at once, for as long as a program that knows it ended
// might read on.
TEST_P(EndedInputTest, AnswersZeroPastItsEnd) {
  machine().stdin_kind = GetParam().kind;
  machine().standard_input = {'x'};
  EXPECT_EQ(platform::ReadCharNoEcho(), 'x');
  for (long i = 0; i < platform::kReadsPastInputEndLimit; ++i) {
    ASSERT_EQ(platform::ReadCharNoEcho(), 0) << "read " << i;
  }
  EXPECT_EQ(machine().reads_past_input_end, platform::kReadsPastInputEndLimit);
}

// A program that never sees the end spins: the run ends at once, and the
// fault says why.
TEST_P(EndedInputTest, ReadingOnForEverIsAFault) {
  machine().stdin_kind = GetParam().kind;
  int code = platform::RunProgram([] {
    for (;;) (void)platform::ReadCharNoEcho();
  });
  EXPECT_EQ(code, -2);
  ASSERT_EQ(machine().faults.size(), 1u);
  EXPECT_THAT(machine().faults[0], testing::HasSubstr("waits for ever"));
  machine().faults.clear();
}

const EndedInputCase kEndedInputs[] = {
    {"File", platform::StdinKind::kFile},
    {"Nul", platform::StdinKind::kNul},
};

INSTANTIATE_TEST_SUITE_P(Kinds, EndedInputTest, testing::ValuesIn(kEndedInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeMachineTest, TerminateEndsTheProgram) {
  static bool after_exit;
  after_exit = false;
  EXPECT_EQ(platform::RunProgram([] {
              platform::Terminate(3);
              after_exit = true;
            }),
            3);
  EXPECT_FALSE(after_exit);
  EXPECT_EQ(machine().exit_code, 3);
}

struct MeasuredDrive {
  const char* name;
  platform::DriveScript (*script)();
  const char* measured;  // CF and CX as BIOSDISK P prints them
};

// INT 13h AH=08h as DOSBox 0.74 answered it for each image (BIOSDISK P;
// headswp_dos_test.py checks the 360 KB line), as far as the seam gives it.
const MeasuredDrive kMeasuredDrives[] = {
    {"Floppy360K", platform::Floppy360K, "CF 0 CX 2709"},
    {"Floppy720K", platform::Floppy720K, "CF 0 CX 4F09"},
    {"Floppy1200K", platform::Floppy1200K, "CF 0 CX 4F0F"},
    {"Floppy1440K", platform::Floppy1440K, "CF 0 CX 4F12"},
    {"NoDrive", platform::NoDrive, "CF 1"},
};

class MeasuredDriveTest : public MachineTest, public testing::WithParamInterface<MeasuredDrive> {};

TEST_P(MeasuredDriveTest, AnswersAsTheEmulatorsDid) {
  machine().drives[0] = GetParam().script();
  platform::DiskStatus status = platform::GetDriveParameters(0);
  char printed[32];
  if (status.failed) {
    snprintf(printed, sizeof printed, "CF 1");
  } else {
    snprintf(printed, sizeof printed, "CF 0 CX %04X", status.cx);
  }
  EXPECT_STREQ(printed, GetParam().measured);
}

INSTANTIATE_TEST_SUITE_P(Drives, MeasuredDriveTest, testing::ValuesIn(kMeasuredDrives),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeMachineTest, DriveParametersAnswerAsScripted) {
  machine().drives[0] = platform::Floppy360K();
  platform::DiskStatus floppy = platform::GetDriveParameters(0);
  platform::DiskStatus empty = platform::GetDriveParameters(1);
  EXPECT_FALSE(floppy.failed);
  EXPECT_EQ(floppy.cx, 0x2709);
  EXPECT_TRUE(empty.failed);
  EXPECT_EQ(machine().disk_calls.size(), 2u);
}

// The host's RaiseFatalError records the place of its call, as the DOS
// stub computes it; this test program defines no FatalError (as HEADSWP
// does not), so the call is a fault of its own and ends the run as a hang.
[[gnu::noinline]] void RaiseWithoutFatalError() {
  platform::RaiseFatalError();
}

TEST_F(FakeMachineTest, RaiseFatalErrorRecordsItsPlace) {
  EXPECT_EQ(platform::RunProgram(RaiseWithoutFatalError), -2);
  ASSERT_EQ(machine().code_places.size(), 1u);
  const platform::CodePlace& place = machine().code_places[0];
  Dl_info info{};
  ASSERT_NE(dladdr(place.address, &info), 0);
  EXPECT_EQ(place.offset, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(place.address) -
                                                reinterpret_cast<uintptr_t>(info.dli_fbase)));
  ASSERT_EQ(machine().faults.size(), 1u);
  EXPECT_THAT(machine().faults[0], testing::HasSubstr("without FatalError"));
  machine().faults.clear();
}

}  // namespace
