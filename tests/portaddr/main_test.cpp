// Whole runs of UARTSET: transcripts, data area and exit codes of each way
// a run can end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conunits/arg_list.h"
#include "tests/portaddr/uartset_test.h"

namespace {

const std::string kOldTwoPorts = R"(
OLD SETTINGS : 

    COM1 : 03F8
    COM2 : 02F8

)";

TEST_F(UartsetTest, AddsCom3) {
  EXPECT_EQ(Run(" COM3 3E8"), 0);
  EXPECT_EQ(Transcript(), kBanner + kOldTwoPorts + R"(
NEW SETTINGS : 

    COM1 : 03F8
    COM2 : 02F8
    COM3 : 03E8
)");
  EXPECT_EQ(machine().cursor_row, 19);
  EXPECT_EQ(machine().cursor_column, 0);
  Bda expected = Untouched();
  expected[0x04] = 0xE8;
  expected[0x05] = 0x03;
  expected[kEquipment] = 0xD6;  // three ports
  EXPECT_EQ(machine().bda, expected);
  EXPECT_EQ(Count(kEquipment, machine().bda_reads), 1);
  EXPECT_EQ(Count(kEquipment, machine().bda_writes), 1);
  EXPECT_EQ(machine().standard_output, "");
  EXPECT_EQ(machine().break_handler_restores, 1);
  EXPECT_FALSE(machine().break_handlers_installed);
}

const std::string kUsage = R"(Usage: UARTSET [PORT] [ADDRESS]
PORT     - Port to add
ADDRESS  - Address of Port

Example: UARTSE COM3 3E8


CURRENT SETTINGS : 

    COM1 : 03F8
    COM2 : 02F8
)";

class UsageTest : public UartsetTest, public testing::WithParamInterface<const char*> {};

TEST_P(UsageTest, ShowsUsageAndCurrentSettings) {
  EXPECT_EQ(Run(GetParam()), 0);
  EXPECT_EQ(Transcript(), kBanner + kUsage);
  EXPECT_EQ(machine().cursor_row, 18);
  EXPECT_EQ(machine().bda, Untouched());
  EXPECT_TRUE(machine().bda_writes.empty());
  EXPECT_EQ(machine().break_handler_restores, 1);
}

INSTANTIATE_TEST_SUITE_P(MissingParameter, UsageTest,
                         testing::Values("", " COM3", " /X /Y", " COM3 /X", " -A COM3/B"),
                         [](const auto& info) { return "Tail" + std::to_string(info.index); });

TEST_F(UartsetTest, NoSerialPortsInTheReport) {
  SetComTable(0, 0, 0, 0);
  machine().bda[kEquipment] = 0x01;  // bit 0 alone is no port
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(Transcript(), kBanner + kUsage.substr(0, kUsage.find("    COM1")) +
                              "     No Serial Ports installed!\n");
}

TEST_F(UartsetTest, HighCountsListFourPorts) {
  SetComTable(0x03F8, 0x02F8, 0x03E8, 0x02E8);
  machine().bda[kEquipment] = 0x0E;  // seven ports
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(Transcript(), kBanner + kUsage + "    COM3 : 03E8\n    COM4 : 02E8\n");
}

class InvalidPortTest : public UartsetTest, public testing::WithParamInterface<const char*> {};

TEST_P(InvalidPortTest, EndsWithExitCode2AndWritesNothing) {
  EXPECT_EQ(Run(GetParam()), 2);
  EXPECT_EQ(Transcript(),
            kBanner + kOldTwoPorts + "\n\nInvalid port: only can add COM1, COM2, COM3 or COM4\n");
  EXPECT_EQ(machine().cursor_row, 16);
  EXPECT_EQ(machine().bda, Untouched());
  EXPECT_TRUE(machine().bda_writes.empty());
  EXPECT_EQ(machine().break_handler_restores, 1);
}

INSTANTIATE_TEST_SUITE_P(Ports, InvalidPortTest,
                         testing::Values(" COM 3E8", " COM0 3E8", " COM5 3E8", " com9 1", " A 1",
                                         " COM/3 3E8"),
                         [](const auto& info) { return "Tail" + std::to_string(info.index); });

TEST_F(UartsetTest, PreviousPortMissingEndsWithExitCode3) {
  SetComTable(0x03F8, 0, 0, 0);
  EXPECT_EQ(Run(" COM3 3E8"), 3);
  EXPECT_EQ(Transcript(), kBanner + kOldTwoPorts.substr(0, kOldTwoPorts.find("    COM2")) +
                              "    COM2 : 0000\n\n\nYou must install COM2 first!\n");
  EXPECT_EQ(machine().cursor_row, 14);
  EXPECT_EQ(machine().bda, Untouched());
  EXPECT_TRUE(machine().bda_writes.empty());
  EXPECT_EQ(machine().break_handler_restores, 1);
}

TEST_F(UartsetTest, FullHeapEndsWithTheFatalErrorReport) {
  machine().heap_free = 3 * sizeof(ArgItem);
  EXPECT_EQ(Run(" COM3 3E8 /A/B"), 203);
  EXPECT_EQ(machine().standard_output, "Runtime error 203 at 0000:0000.\r\n");
  EXPECT_EQ(Transcript(), "");
  EXPECT_EQ(machine().bda, before_);
  EXPECT_TRUE(machine().bda_writes.empty());
  EXPECT_EQ(machine().heap_blocks.size(), 3u);
  EXPECT_EQ(machine().break_handler_restores, 1);
  EXPECT_FALSE(machine().break_handlers_installed);
}

struct EdgeCase {
  const char* name;
  const char* tail;
  int exit_code;
  uint16_t entry;     // the table entry written, or kNone
  uint16_t address;   // the value it holds afterwards
  uint8_t equipment;  // afterwards; starts as D4h, two ports
};

constexpr uint16_t kNone = 0xFFFF;

class EdgeTest : public UartsetTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeTest, WritesTheNamedCellsOnly) {
  const EdgeCase& c = GetParam();
  EXPECT_EQ(Run(c.tail), c.exit_code);
  Bda expected = Untouched();
  if (c.entry != kNone) {
    expected[2 * c.entry] = uint8_t(c.address);
    expected[2 * c.entry + 1] = uint8_t(c.address >> 8);
  }
  expected[kEquipment] = c.equipment;
  EXPECT_EQ(machine().bda, expected);
  EXPECT_EQ(Count(kEquipment, machine().bda_writes), c.exit_code == 0 ? 1 : 0);
}

const EdgeCase kEdgeCases[] = {
    {"LowerCasePort", " com3 3E8", 0, 2, 0x03E8, 0xD6},
    {"AnyFirstThree", " XYZ2 2E8", 0, 1, 0x02E8, 0xD4},
    {"Lpt1IsCom1", " LPT1 2F8", 0, kNone, 0, 0xD4},
    {"PortCutToCom1", " COM12 2F8", 0, kNone, 0, 0xD4},
    {"OneDigitAddress", " COM3 8", 0, 2, 0x0008, 0xD6},
    {"FourDigitAddress", " COM3 12F8", 0, 2, 0x12F8, 0xD6},
    {"FifthDigitIgnored", " COM3 12345", 0, 2, 0x1234, 0xD6},
    {"LetterBeyondF", " COM3 3G8", 0, 2, 0x0408, 0xD6},
    {"NoDigit", " COM3 3E!", 0, 2, 0x03D1, 0xD6},
    {"ZeroAddress", " COM3 0", 0, 2, 0x0000, 0xD6},
    {"SwitchesAround", " /X COM2 /Y 2E8", 0, 1, 0x02E8, 0xD4},
    {"SwitchAttached", " COM2/X 2e8", 0, 1, 0x02E8, 0xD4},
    {"Com4WithoutCom3", " COM4 2E8", 3, kNone, 0, 0xD4},
};

INSTANTIATE_TEST_SUITE_P(Tails, EdgeTest, testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BreakCase {
  const char* name;
  const char* tail;
  size_t line;   // of the uninterrupted transcript; the break is pressed during it
  bool changed;  // the data area was written before
};

class BreakTest : public UartsetTest, public testing::WithParamInterface<BreakCase> {};

// The first run gives the whole transcript; the second presses the break key
// during one line and must stop right after it.
TEST_P(BreakTest, EndsAfterTheLineWithCaretC) {
  const BreakCase& c = GetParam();
  Run(c.tail);
  std::string whole = Transcript();
  std::vector<std::string> lines;
  for (size_t at = 0; at < whole.size();) {
    size_t end = whole.find('\n', at);
    lines.push_back(whole.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_LT(c.line, lines.size());
  ASSERT_FALSE(lines[c.line].empty());
  long cells = 0;
  std::string expected;
  for (size_t i = 0; i <= c.line; ++i) {
    cells += long(lines[i].size());
    expected += lines[i] + '\n';
  }
  Bda after_whole_run = machine().bda;

  SetUp();
  machine().break_after_cells = cells;
  machine().keyboard = {0x2E03, 0x1C0D, 0x2E63};
  EXPECT_EQ(Run(c.tail), 255);
  EXPECT_EQ(Transcript(), expected + "^C\n");
  EXPECT_EQ(machine().cursor_row, int(c.line + 2));
  EXPECT_EQ(machine().cursor_column, 0);
  EXPECT_TRUE(machine().keyboard.empty());
  Bda expected_bda = Untouched();
  if (c.changed) {
    expected_bda = after_whole_run;
    expected_bda[0x50] = 0;
    expected_bda[0x51] = uint8_t(c.line + 2);
  }
  EXPECT_EQ(machine().bda, expected_bda);
  EXPECT_EQ(machine().break_handler_restores, 1);
  EXPECT_EQ(machine().standard_output, "");
}

const BreakCase kBreakCases[] = {
    {"BannerNameLine", " COM3 3E8", 1, false},
    {"ContactLine", " COM3 3E8", 3, false},
    {"OldSettingsTitle", " COM3 3E8", 7, false},
    {"OldSettingsCom2", " COM3 3E8", 10, false},
    {"NewSettingsTitle", " COM3 3E8", 13, true},
    {"NewSettingsCom3", " COM3 3E8", 17, true},
    {"UsageLine", "", 6, false},
    {"InvalidPortLine", " COM7 3E8", 14, false},
    {"PreviousPortLine", " COM4 2E8", 13, false},
};

INSTANTIATE_TEST_SUITE_P(Lines, BreakTest, testing::ValuesIn(kBreakCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
