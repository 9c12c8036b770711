// The command line cut into argument items, and their reading.
#include "conunits/arg_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/code_place.h"
#include "tests/conunits/text_helpers.h"
#include "tests/machine_test.h"

namespace {

using testing::AnyOf;
using testing::ElementsAre;
using testing::HasSubstr;

// Every item, from FirstArg to the first empty text.
std::vector<std::string> Items() {
  std::vector<std::string> items;
  for (std::string item = Str(FirstArg()); !item.empty(); item = Str(NextArg())) {
    items.push_back(item);
  }
  return items;
}

class ArgListTest : public MachineTest {};

struct SplitCase {
  const char* name;
  std::string tail;  // as DOS hands it over, leading blank included
  std::vector<std::string> items;
};

class SplitTest : public MachineTest, public testing::WithParamInterface<SplitCase> {};

TEST_P(SplitTest, GivesTheItemsInOrder) {
  machine().SetCommandTail(GetParam().tail);
  const auto tail = machine().command_tail;
  BuildArgList();
  EXPECT_EQ(Items(), GetParam().items);
  // The items are cut where the parameters lie; the tail itself, a leading
  // '-' included, stays as DOS gave it.
  EXPECT_EQ(machine().command_tail, tail);
  EXPECT_EQ(arg_list.head == nullptr, GetParam().items.empty());
  // One allocation per item.
  EXPECT_EQ(machine().heap_blocks.size(), GetParam().items.size());
  for (const auto& block : machine().heap_blocks) EXPECT_EQ(block.size(), sizeof(ArgItem));
}

const std::string k85 = std::string(85, 'L');
const std::string k127 = std::string(127, 'x');

const SplitCase kSplitCases[] = {
    {"NoParameters", "", {}},
    {"BlanksOnly", "   ", {}},
    {"PortAndAddress", " COM3 3E8", {"COM3", "3E8"}},
    {"NoLeadingBlank", "COM3", {"COM3"}},
    {"LeadingDash", " -A", {"/A"}},
    {"DashAlone", " -", {"/"}},
    {"InnerDash", " A-B", {"A-B"}},
    {"TwoSwitches", " /X/Y", {"/X", "/Y"}},
    {"SwitchAttached", " COM3/X", {"COM3", "/X"}},
    {"TwoSwitchesAttached", " COM3/X/Y", {"COM3", "/X", "/Y"}},
    {"SwitchApart", " COM3 /X", {"COM3", "/X"}},
    {"DashSwitchApart", " COM3 -X", {"COM3", "/X"}},
    {"DoubleSlash", " //", {"/", "/"}},
    {"SlashAlone", " /", {"/"}},
    {"SlashesInside", " A//B", {"A", "/", "/B"}},
    {"TrailingSlash", " A/", {"A", "/"}},
    {"DashThenSlash", " -A/B", {"/A", "/B"}},
    {"DashAfterSlash", " A/-B", {"A", "/-B"}},
    {"PiecesThenParameter", " A/B C", {"A", "/B", "C"}},
    {"LongParameterIsCut", " " + std::string(100, 'p'), {std::string(79, 'p')}},
    {"CutFoundBeforeShortening", " " + k85 + "/C", {k85.substr(0, 79), "/C"}},
    {"FullTail", k127, {k127.substr(0, 79)}},
    {"ControlCharactersSeparate",
     " A\tB\x01"
     "C\x7F",
     {"A", "B", "C\x7F"}},
    {"TabsAndBlanksAround", " \tCOM3  3E8\t", {"COM3", "3E8"}},
    {"QuotesAreOrdinary", " \"A B\"", {"\"A", "B\""}},
    {"HighBytesAreCharacters", " \xE9t\xE9", {"\xE9t\xE9"}},
};

INSTANTIATE_TEST_SUITE_P(Tails, SplitTest, testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SplitParamCase {
  const char* name;
  std::string param;
  std::vector<std::string> items;
};

class SplitParamTest : public MachineTest, public testing::WithParamInterface<SplitParamCase> {};

// Straight to SplitParams: texts that the command tail cannot give.
TEST_P(SplitParamTest, AppendsThePieces) {
  BuildArgList();
  const auto* param = reinterpret_cast<const uint8_t*>(GetParam().param.data());
  SplitParams(param, param + GetParam().param.size());
  EXPECT_EQ(Items(), GetParam().items);
  EXPECT_EQ(machine().heap_blocks.size(), GetParam().items.size());
}

const SplitParamCase kSplitParamCases[] = {
    {"Cuts255Characters",
     std::string(200, 'A') + "/" + std::string(53, 'B') + "/",
     {std::string(79, 'A'), "/" + std::string(53, 'B'), "/"}},
    {"LeadingDashOf255Characters", "-" + std::string(254, 'x'), {"/" + std::string(78, 'x')}},
    {"EmptyTextGivesNoItem", "", {}},
    {"SeparatorsOnlyGiveNoItem", " \t\x01", {}},
    {"ParametersOfALongText",
     std::string(100, 'A') + " " + std::string(150, 'B') + "/-",
     {std::string(79, 'A'), std::string(79, 'B'), "/-"}},
};

INSTANTIATE_TEST_SUITE_P(Texts, SplitParamTest, testing::ValuesIn(kSplitParamCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArgListTest, AppendArgStoresTheFirst79Characters) {
  BuildArgList();
  const std::string text = std::string(79, 'a') + std::string(176, 'b');
  AppendArg(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size()));
  AppendArg(reinterpret_cast<const uint8_t*>("next"), 4);
  AppendArg(reinterpret_cast<const uint8_t*>("-x-"), 3);
  EXPECT_THAT(Items(), ElementsAre(std::string(79, 'a'), "next", "/x-"));
}

struct ReadCase {
  const char* name;
  std::string tail;
  std::string calls;  // F for FirstArg, N for NextArg, in order
  std::vector<std::string> results;
};

class ReadTest : public MachineTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, GivesTheItemsThenEmptyTexts) {
  const ReadCase& c = GetParam();
  machine().SetCommandTail(c.tail);
  BuildArgList();
  // Right after start-up the cursor is on the first item, or none.
  EXPECT_EQ(arg_list.cursor, arg_list.head);
  std::vector<std::string> results;
  for (char call : c.calls) results.push_back(Str(call == 'F' ? FirstArg() : NextArg()));
  EXPECT_EQ(results, c.results);
}

const ReadCase kReadCases[] = {
    {"NextArgBeforeFirstArgGivesTheFirstItem", " A B C", "NN", {"A", "B"}},
    {"ReadingPastTheEndKeepsGivingEmptyTexts",
     " A B C",
     "NNNNNFNF",
     {"A", "B", "C", "", "", "A", "B", "A"}},
    {"SingleItem", " COM3", "FNN", {"COM3", "", ""}},
    {"EmptyListGivesEmptyTexts", "", "FNF", {"", "", ""}},
};

INSTANTIATE_TEST_SUITE_P(Calls, ReadTest, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArgListTest, FullHeapEndsWithFatalError203) {
  machine().SetCommandTail(" A B/C D");
  machine().heap_free = 2 * sizeof(ArgItem) + sizeof(ArgItem) - 1;
  int code = platform::RunProgram([] {
    BuildArgList();
    platform::Terminate(0);
  });
  EXPECT_EQ(code, 203);
  ASSERT_EQ(machine().code_places.size(), 1u);
  const platform::CodePlace& place = machine().code_places[0];
  // AppendArg's call, wherever the compiler put AppendArg's code.
  EXPECT_THAT(FunctionOfCall(place.address),
              AnyOf(HasSubstr("AppendArg"), HasSubstr("SplitParam"), HasSubstr("BuildArgList")));
  EXPECT_EQ(machine().standard_output, HeapOverflowReport(place));
  EXPECT_EQ(machine().heap_blocks.size(), 2u);
}

}  // namespace
