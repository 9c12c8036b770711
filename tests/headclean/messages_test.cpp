// Every message is one string for INT 21h AH=09h, its transcript with a
// single '$' at its end.
#include "headclean/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/transcript.h"

namespace {

struct MessageCase {
  const char* name;
  const char* text;
  const char* transcript;
};

const MessageCase kMessages[] = {
    {"Banner", headclean::kBannerText, "headswp/banner.txt"},
    {"Usage", headclean::kUsageText, "headswp/usage.txt"},
    {"InvalidOption", headclean::kInvalidOptionText, "headswp/invalid.txt"},
    {"Detected", headclean::kDetectedText, "headswp/detected.txt"},
    {"FixedDisk", headclean::kFixedDiskText, "headswp/fixed_disk.txt"},
    {"NoTrackCount", headclean::kNoTrackCountText, "headswp/no_track_count.txt"},
    {"Prompt", headclean::kPromptText, "headswp/prompt.txt"},
    {"Remove", headclean::kRemoveText, "headswp/remove.txt"},
    {"Done", headclean::kDoneText, "headswp/done.txt"},
};

class MessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, IsItsTranscriptWithOneDollarSignAtItsEnd) {
  std::string text = GetParam().text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('$'), text.size() - 1);
  EXPECT_EQ(text.substr(0, text.size() - 1), ReadTranscript(GetParam().transcript));
}

INSTANTIATE_TEST_SUITE_P(All, MessageTest, testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

struct TrackCountCase {
  const char* name;
  char digit;
  const char* transcript;
};

const TrackCountCase kTrackCounts[] = {
    {"FortyTrack", '4', "headswp/tracks_40.txt"},
    {"EightyTrack", '8', "headswp/tracks_80.txt"},
};

class TrackCountTest : public testing::TestWithParam<TrackCountCase> {};

// The one announcement text, with its digit set as the run sets it, then
// the insert request.
TEST_P(TrackCountTest, IsItsTranscriptOnceItsDigitIsSetThenTheInsertRequest) {
  headclean::TrackCountText[headclean::kTrackCountDigit] = GetParam().digit;
  std::string text = headclean::TrackCountText;
  EXPECT_EQ(text.find('$'), text.size() - 1);
  EXPECT_EQ(text.substr(0, text.size() - 1),
            ReadTranscript(GetParam().transcript) + ReadTranscript("headswp/insert.txt"));
}

INSTANTIATE_TEST_SUITE_P(Both, TrackCountTest, testing::ValuesIn(kTrackCounts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
