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
    {"FortyTrack", headclean::k40TrackText, "headswp/tracks_40.txt"},
    {"EightyTrack", headclean::k80TrackText, "headswp/tracks_80.txt"},
    {"Insert", headclean::kInsertText, "headswp/insert.txt"},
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

}  // namespace
