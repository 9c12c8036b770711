// The command-tail capture and parse into the settings record.
#include "headclean/command_line.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "tests/headclean/cleaner_test.h"
#include "tests/transcript.h"

namespace {

using headclean::CleanerSettings;

const std::string kInvalidOption = ReadTranscript("headswp/invalid.txt");

// Parses the machine's command tail and ends with exit code 0 if it returns.
void ParseThenExit() {
  headclean::ParseCommandTail();
  platform::Terminate(0);
}

CleanerSettings With(uint8_t drive, uint8_t passes, uint8_t last_track, uint8_t no_header) {
  return {drive, 0, 0, passes, last_track, no_header};
}

const CleanerSettings kDefaults = With(0xFF, 10, 0, 0);

struct ParseCase {
  const char* name;
  std::string tail;  // as DOS hands it over, leading blank included
  bool invalid;
  CleanerSettings expected;  // when valid
};

std::string CaseName(const testing::TestParamInfo<ParseCase>& info) {
  return info.param.name;
}

const ParseCase kParseCases[] = {
    {"Empty", "", false, kDefaults},
    {"BlanksOnly", "     ", false, kDefaults},
    {"LowerCaseTrackOption", " /t40", false, With(0xFF, 10, 39, 0)},
    {"TrackWithoutDigits", " /T", false, With(0xFF, 10, 255, 0)},
    {"TrackZero", " /T0", false, With(0xFF, 10, 255, 0)},
    {"TrackOne", " /T1", false, With(0xFF, 10, 0, 0)},
    {"TrackNine", " /T9", false, With(0xFF, 10, 8, 0)},
    {"TrackEndsInNine", " /T39", false, With(0xFF, 10, 38, 0)},
    {"TrackEveryDigit", " /T1234567890", false, With(0xFF, 10, 209, 0)},
    {"TrackWrapsAt16Bits", " /T65537", false, With(0xFF, 10, 0, 0)},
    {"TrackKeepsLow8Bits", " /T300", false, With(0xFF, 10, 43, 0)},
    {"PassesZero", " /P0", false, With(0xFF, 0, 0, 0)},
    {"PassesWithoutDigits", " /P", false, With(0xFF, 0, 0, 0)},
    {"Passes256", " /P256", false, With(0xFF, 0, 0, 0)},
    {"Passes300", " /P300", false, With(0xFF, 44, 0, 0)},
    {"PassesWrapAt16Bits", " /p65547", false, With(0xFF, 11, 0, 0)},
    {"PassesLeadingZeros", " /P007", false, With(0xFF, 7, 0, 0)},
    {"PassesNine", " /P9", false, With(0xFF, 9, 0, 0)},
    {"PassesNinetyNine", " /P99", false, With(0xFF, 99, 0, 0)},
    {"PassesNineThenDrive", " /P9A:", false, With(0x00, 9, 0, 0)},
    {"NoHeader", " /NOH", false, With(0xFF, 10, 0, 1)},
    {"NoHeaderLowerCase", " /noh", false, With(0xFF, 10, 0, 1)},
    {"NoHeaderThenDrive", " /NOHB:", false, With(0x01, 10, 0, 1)},
    {"NoHeaderWord", " /NOHEADER", true, {}},
    {"NoHeaderCutAfterN", " /N", true, {}},
    {"NoHeaderCutAfterO", " /NO", true, {}},
    {"NoHeaderWrongLetter", " /NX", true, {}},
    {"LowerCaseDrive", " a:", false, With(0x00, 10, 0, 0)},
    {"UpperCaseDrive", " A:", false, With(0x00, 10, 0, 0)},
    {"LastLetterDrive", " z:", false, With(0x19, 10, 0, 0)},
    {"DigitDrive", " 1:", false, With(0xF0, 10, 0, 0)},
    {"AtSignDrive", " @:", false, With(0xFF, 10, 0, 0)},
    {"HighByteDrive", " \x81:", false, With(0x40, 10, 0, 0)},
    {"ColonDrive", " ::", false, With(0xF9, 10, 0, 0)},
    {"TwoDrivesApart", " A: B:", false, With(0x01, 10, 0, 0)},
    {"TwoDrivesTogether", " A:B:", false, With(0x01, 10, 0, 0)},
    {"LaterOptionsWin", " /P3 /T40 /P7 /T80", false, With(0xFF, 7, 79, 0)},
    {"OptionsTogether", " A:/P5/T40", false, With(0x00, 5, 39, 0)},
    {"DriveBehindNumber", " /P5A:", false, With(0x00, 5, 0, 0)},
    {"WithoutLeadingBlank", "b:/noh", false, With(0x01, 10, 0, 1)},
    {"EveryOption", " B: /T80 /P3 /NOH", false, With(0x01, 3, 79, 1)},
    {"TabAfterDrive", " A:\t", true, {}},
    {"TabSeparated", " A:\t/P5", true, {}},
    {"UnknownOption", " /X", true, {}},
    {"SlashAtEnd", " A: /", true, {}},
    {"LetterWithoutColon", " A", true, {}},
    {"DashOption", " -P10", true, {}},
    {"BlankBeforeNumber", " /P 5", true, {}},
    {"InvalidAfterValidOptions", " A: /T40 /Q", true, {}},
};

class ParseTest : public CleanerTest, public testing::WithParamInterface<ParseCase> {};

TEST_P(ParseTest, GivesSettingsOrInvalidOption) {
  const ParseCase& c = GetParam();
  machine().SetCommandTail(c.tail);
  int exit_code = platform::RunProgram(ParseThenExit);
  if (c.invalid) {
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(machine().standard_output, kInvalidOption);
  } else {
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(machine().standard_output, "");
    EXPECT_EQ(headclean::settings, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(CommandTails, ParseTest, testing::ValuesIn(kParseCases), CaseName);

// The record the program is loaded with: no drive, ten passes, no track
// count, the banner on.
TEST(LoadedSettingsTest, AreTheDefaults) {
  EXPECT_EQ(headclean::kLoadedSettings, kDefaults);
}

class CaptureTest : public CleanerTest {};

TEST_F(CaptureTest, CopiesTheCountedTextAndFillsTheRestWithCarriageReturns) {
  machine().SetCommandTail(" A:");
  machine().command_tail[4] = 'X';  // no closing CR: the length alone counts
  ASSERT_EQ(platform::RunProgram(ParseThenExit), 0);
  std::string expected = " A:" + std::string(125, '\r');
  EXPECT_EQ(std::string(headclean::TailBuffer, headclean::TailBuffer + 128), expected);
  EXPECT_EQ(headclean::settings, With(0x00, 10, 0, 0));
}

TEST_F(CaptureTest, TakesAFullTail) {
  std::string tail = std::string(124, ' ') + "b:";
  tail = " " + tail;  // 127 characters
  machine().SetCommandTail(tail);
  ASSERT_EQ(platform::RunProgram(ParseThenExit), 0);
  EXPECT_EQ(std::string(headclean::TailBuffer, headclean::TailBuffer + 128), tail + "\r");
  EXPECT_EQ(headclean::settings, With(0x01, 10, 0, 0));
}

TEST_F(CaptureTest, CutsALengthBeyondTheTailArea) {
  machine().command_tail.fill(' ');
  machine().command_tail[0] = 0xFF;
  machine().command_tail[1] = 'C';
  machine().command_tail[2] = ':';
  ASSERT_EQ(platform::RunProgram(ParseThenExit), 0);
  std::string expected = "C:" + std::string(125, ' ') + "\r";
  EXPECT_EQ(std::string(headclean::TailBuffer, headclean::TailBuffer + 128), expected);
  EXPECT_EQ(headclean::settings, With(0x02, 10, 0, 0));
}

TEST_F(CaptureTest, FillsTheWholeBufferForAnEmptyTail) {
  std::fill(std::begin(headclean::TailBuffer), std::end(headclean::TailBuffer), 'x');
  ASSERT_EQ(platform::RunProgram(ParseThenExit), 0);
  EXPECT_EQ(std::string(headclean::TailBuffer, headclean::TailBuffer + 128),
            std::string(128, '\r'));
  EXPECT_EQ(headclean::settings, kDefaults);
}

}  // namespace
