// Whole runs of UARTSET: transcripts, data area and exit codes of each way
// a run can end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "conunits/arg_list.h"
#include "tests/code_place.h"
#include "tests/portaddr/uartset_test.h"
#include "tests/transcript.h"

namespace {

using testing::AnyOf;
using testing::HasSubstr;

using Table = std::array<uint16_t, 4>;
const Table kTwoPorts = {0x03F8, 0x02F8, 0, 0};

// Rows ended: where a run that does not scroll leaves the cursor.
int LineEnds(const std::string& transcript) {
  int count = 0;
  for (size_t at = transcript.find("\r\n"); at != std::string::npos;
       at = transcript.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

// A run on a PC with `table` and `equipment`, and what every run that ends
// on the screen shows: its transcript with the cursor at the start of the
// row below it, nothing through DOS, and the break vectors given back.
class ScreenRunTest : public UartsetTest {
 protected:
  int RunOn(const Table& table, uint8_t equipment, const char* tail) {
    SetComTable(table[0], table[1], table[2], table[3]);
    machine().bda[kEquipment] = equipment;
    return Run(tail);
  }

  static void ExpectShown(const char* transcript_file) {
    std::string transcript = ReadTranscript(transcript_file);
    EXPECT_EQ(Transcript(), ScreenLines(transcript));
    EXPECT_EQ(machine().cursor_row, LineEnds(transcript));
    EXPECT_EQ(machine().cursor_column, 0);
    EXPECT_EQ(machine().standard_output, "");
    EXPECT_EQ(machine().break_handler_restores, 1);
    EXPECT_FALSE(machine().break_handlers_installed);
  }
};

// ---- Runs that add a port -------------------------------------------------

struct AddCase {
  const char* name;
  const char* tail;
  Table table;
  uint8_t equipment;  // before
  uint8_t entry;      // written
  uint16_t address;
  uint8_t equipment_after;
  const char* transcript;
};

class AddTest : public ScreenRunTest, public testing::WithParamInterface<AddCase> {};

TEST_P(AddTest, WritesTheEntryAndTheCountAndReportsBoth) {
  const AddCase& c = GetParam();
  EXPECT_EQ(RunOn(c.table, c.equipment, c.tail), 0);
  ExpectShown(c.transcript);
  Bda expected = Untouched();
  expected[2 * c.entry] = uint8_t(c.address);
  expected[2 * c.entry + 1] = uint8_t(c.address >> 8);
  expected[kEquipment] = c.equipment_after;
  EXPECT_EQ(machine().bda, expected);
  EXPECT_EQ(Count(kEquipment, machine().bda_reads), 1);
  EXPECT_EQ(Count(kEquipment, machine().bda_writes), 1);
}

const AddCase kAddCases[] = {
    {"Com3", " COM3 3E8", kTwoPorts, 0xD4, 2, 0x03E8, 0xD6, "uartset/com3_example.txt"},
    {"Com4AfterCom3",
     " COM4 2E8",
     {0x03F8, 0x02F8, 0x03E8, 0},
     0xD6,
     3,
     0x02E8,
     0xD8,
     "uartset/com4_after_com3.txt"},
};

INSTANTIATE_TEST_SUITE_P(Ports, AddTest, testing::ValuesIn(kAddCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Runs that write nothing ------------------------------------------------

struct ReportCase {
  const char* name;
  const char* tail;
  Table table;
  uint8_t equipment;
  int exit_code;
  const char* transcript;
};

class ReportTest : public ScreenRunTest, public testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTest, ShowsTheReportAndLeavesTheDataArea) {
  const ReportCase& c = GetParam();
  EXPECT_EQ(RunOn(c.table, c.equipment, c.tail), c.exit_code);
  ExpectShown(c.transcript);
  EXPECT_EQ(machine().bda, Untouched());
  EXPECT_TRUE(machine().bda_writes.empty());
}

constexpr char kUsage[] = "uartset/usage.txt";
constexpr char kInvalidPort[] = "uartset/invalid_port.txt";

const ReportCase kReportCases[] = {
    // A parameter missing: the usage text and the current settings, exit 0.
    {"NoParameters", "", kTwoPorts, 0xD4, 0, kUsage},
    {"PortOnly", " COM3", kTwoPorts, 0xD4, 0, kUsage},
    {"OnlySwitches", " /X /Y", kTwoPorts, 0xD4, 0, kUsage},
    {"SwitchWhereTheAddressGoes", " COM3 /X", kTwoPorts, 0xD4, 0, kUsage},
    {"DashAndAttachedSwitches", " -A COM3/B", kTwoPorts, 0xD4, 0, kUsage},
    {"NoSerialPorts", "", {0, 0, 0, 0}, 0x01, 0, "uartset/usage_no_ports.txt"},  // bit 0 alone
    {"SevenPortsListFour",
     "",
     {0x03F8, 0x02F8, 0x03E8, 0x02E8},
     0x0E,
     0,
     "uartset/usage_four_ports.txt"},
    // An invalid port, exit 2.
    {"ThreeCharacterPort", " COM 3E8", kTwoPorts, 0xD4, 2, kInvalidPort},
    {"Com0", " COM0 3E8", kTwoPorts, 0xD4, 2, kInvalidPort},
    {"Com5", " COM5 3E8", kTwoPorts, 0xD4, 2, kInvalidPort},
    {"LowerCaseCom9", " com9 1", kTwoPorts, 0xD4, 2, kInvalidPort},
    {"OneCharacterPort", " A 1", kTwoPorts, 0xD4, 2, kInvalidPort},
    {"SlashInsidePort", " COM/3 3E8", kTwoPorts, 0xD4, 2, kInvalidPort},
    // The port before the requested one missing, exit 3: the table decides,
    // whatever the count says.
    {"Com3Missing", " COM4 2E8", kTwoPorts, 0xD4, 3, "uartset/com3_missing.txt"},
    {"Com2EntryZero", " COM3 3E8", {0x03F8, 0, 0, 0}, 0xD4, 3, "uartset/com2_missing.txt"},
};

INSTANTIATE_TEST_SUITE_P(Runs, ReportTest, testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UartsetTest, FullHeapEndsWithTheFatalErrorReport) {
  machine().heap_free = 3 * sizeof(ArgItem);
  EXPECT_EQ(Run(" COM3 3E8 /A/B"), 203);
  ASSERT_EQ(machine().code_places.size(), 1u);
  const platform::CodePlace& place = machine().code_places[0];
  // AppendArg's call, wherever the compiler put AppendArg's code.
  EXPECT_THAT(FunctionOfCall(place.address),
              AnyOf(HasSubstr("AppendArg"), HasSubstr("SplitParam"), HasSubstr("BuildArgList")));
  EXPECT_EQ(machine().standard_output, HeapOverflowReport(place));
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

// Pressed before the run: the first line end, the banner's empty line, ends it.
TEST_F(UartsetTest, BreakBeforeTheRunEndsItAtTheFirstLine) {
  machine().break_after_cells = 0;
  machine().keyboard = {0x2E03};
  EXPECT_EQ(Run(" COM3 3E8"), 255);
  EXPECT_EQ(Transcript(), ScreenTranscript("uartset/break_at_first_line.txt"));
  EXPECT_TRUE(machine().keyboard.empty());
  EXPECT_EQ(machine().bda, Untouched());
  EXPECT_EQ(machine().standard_output, "");
}

}  // namespace
