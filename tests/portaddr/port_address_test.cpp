// The command's pieces: conversions, the choice of PORT and ADDRESS, and the
// install rules over every count, port and equipment pattern.
#include "portaddr/port_address.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "conunits/arg_list.h"
#include "tests/conunits/text_helpers.h"
#include "tests/portaddr/uartset_test.h"

namespace {

struct HexCase {
  const char* name;
  std::string text;   // as picked, one to four characters
  std::string upper;  // the text afterwards
  uint16_t value;
};

class HexToWordTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexToWordTest, ConvertsAndUpperCasesInPlace) {
  const HexCase& c = GetParam();
  BoundedText<4> text;
  text.Assign(Bounded(c.text).Ref());
  EXPECT_EQ(HexToWord(text), c.value);
  EXPECT_EQ(Str(text.Ref()), c.upper);
  // The command converts the address unpadded: '0' in front changes no value.
  text.Assign(Bounded(std::string(4 - c.text.size(), '0') + c.text).Ref());
  EXPECT_EQ(HexToWord(text), c.value);
}

const HexCase kHexCases[] = {
    {"Upper", "03E8", "03E8", 0x03E8},
    {"Lower", "03e8", "03E8", 0x03E8},
    {"OneDigit", "0008", "0008", 0x0008},
    {"Full", "12F8", "12F8", 0x12F8},
    {"LetterG", "03G8", "03G8", 0x0408},
    {"LettersXyz", "0XYZ", "0XYZ", 0x2343},
    {"LowerXyz", "0xyz", "0XYZ", 0x2343},
    {"Bang", "03E!", "03E!", 0x03D1},
    {"Zzzz", "ZZZZ", "ZZZZ", 0x5553},
    {"Max", "ffff", "FFFF", 0xFFFF},
    {"Colon", "000:", "000:", 0x000A},
    {"Empty", "", "", 0},
    {"NationalLetter", "000\xE9", "000\xE9", 0x00B9},
    {"ThreeDigits", "3e8", "3E8", 0x03E8},
    {"SingleDigit", "8", "8", 0x0008},
    {"SingleLetter", "z", "Z", 0x0023},
    {"BangUnpadded", "3E!", "3E!", 0x03D1},
    {"XyzUnpadded", "XYZ", "XYZ", 0x2343},
};

INSTANTIATE_TEST_SUITE_P(Texts, HexToWordTest, testing::ValuesIn(kHexCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PickCase {
  const char* name;
  std::string tail;
  std::string port, address;
};

class PickTest : public MachineTest, public testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, SkipsItemsBeginningWithSlash) {
  machine().SetCommandTail(GetParam().tail);
  BuildArgList();
  PortAndAddress picked;
  PickPortAndAddress(picked);
  EXPECT_EQ(Str(picked.port.Ref()), GetParam().port);
  EXPECT_EQ(Str(picked.address.Ref()), GetParam().address);
}

const PickCase kPickCases[] = {
    {"Nothing", "", "", ""},
    {"PortOnly", " COM3", "COM3", ""},
    {"Both", " COM3 3E8", "COM3", "3E8"},
    {"CutToFour", " COM12 12345", "COM1", "1234"},
    {"SwitchesSkipped", " /X COM2 /Y 2F8", "COM2", "2F8"},
    {"AttachedSwitch", " COM2/X 2F8", "COM2", "2F8"},
    {"DashSwitches", " -Q COM2 -R 2F8", "COM2", "2F8"},
    {"OnlySwitches", " /A -B/C", "", ""},
    {"LaterItemsIgnored", " COM3 3E8 /Z 99", "COM3", "3E8"},
};

INSTANTIATE_TEST_SUITE_P(Tails, PickTest, testing::ValuesIn(kPickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Serial-port count after the install rule, by the count before (to 3) and
// the port; counts of 4 and more stay as they are.
constexpr int kCountAfter[4][4] = {{1, 3, 1, 7}, {1, 2, 1, 6}, {2, 2, 3, 5}, {3, 3, 3, 4}};

// Bit 0 and bits 4-7 of the equipment byte, which no rule may look at or change.
const uint8_t kOtherBits[] = {0x00, 0x01, 0xF0, 0xF1, 0xA0, 0x51};

using RuleParam = std::tuple<int, int, uint8_t>;  // count before, port 1-4, other bits

std::string RuleName(const testing::TestParamInfo<RuleParam>& info) {
  char name[32];
  snprintf(name, sizeof name, "Count%dCom%dOther%02X", std::get<0>(info.param),
           std::get<1>(info.param), std::get<2>(info.param));
  return name;
}

class InstallRuleTest : public UartsetTest, public testing::WithParamInterface<RuleParam> {};

TEST_P(InstallRuleTest, SetsCountAndAddress) {
  auto [count, port, other] = GetParam();
  SetComTable(0x03F8, 0x02F8, 0x03E8, 0x02E8);
  machine().bda[kEquipment] = uint8_t(other | count << 1);
  EXPECT_EQ(Run(" COM" + std::to_string(port) + " 1ab"), 0);

  Bda expected = Untouched();
  int after = count < 4 ? kCountAfter[count][port - 1] : count;
  expected[kEquipment] = uint8_t(other | after << 1);
  if (port != 1 || count == 0) {
    expected[2 * (port - 1)] = 0xAB;
    expected[2 * (port - 1) + 1] = 0x01;
  }
  EXPECT_EQ(machine().bda, expected);
  EXPECT_EQ(Count(kEquipment, machine().bda_reads), 1);
  EXPECT_EQ(Count(kEquipment, machine().bda_writes), 1);
}

INSTANTIATE_TEST_SUITE_P(Sweep, InstallRuleTest,
                         testing::Combine(testing::Range(0, 8), testing::Range(1, 5),
                                          testing::ValuesIn(kOtherBits)),
                         RuleName);

class PreviousPortTest : public UartsetTest, public testing::WithParamInterface<RuleParam> {};

// The table decides, whatever the count says; nothing is written.
TEST_P(PreviousPortTest, MissingPreviousPortEndsWithExitCode3) {
  auto [count, port, other] = GetParam();
  SetComTable(0x03F8, 0x02F8, 0x03E8, 0x02E8);
  machine().SetWord(uint16_t(2 * (port - 2)), 0);
  machine().bda[kEquipment] = uint8_t(other | count << 1);
  EXPECT_EQ(Run(" COM" + std::to_string(port) + " 1AB"), 3);

  std::string message = "You must install COM" + std::to_string(port - 1) + " first!\n";
  std::string transcript = Transcript();
  ASSERT_GE(transcript.size(), message.size() + 2);
  EXPECT_EQ(transcript.substr(transcript.size() - message.size() - 2), "\n\n" + message);
  EXPECT_EQ(machine().bda, Untouched());
  EXPECT_TRUE(machine().bda_writes.empty());
}

INSTANTIATE_TEST_SUITE_P(Sweep, PreviousPortTest,
                         testing::Combine(testing::Range(0, 8), testing::Range(2, 5),
                                          testing::ValuesIn(kOtherBits)),
                         RuleName);

}  // namespace
