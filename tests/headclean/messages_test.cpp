// Every message is one string for INT 21h AH=09h: a single '$', at its end.
#include "headclean/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MessageCase {
  const char* name;
  const char* text;
};

const MessageCase kMessages[] = {
    {"Banner", headclean::kBannerText},
    {"Usage", headclean::kUsageText},
    {"InvalidOption", headclean::kInvalidOptionText},
    {"Detected", headclean::kDetectedText},
    {"FixedDisk", headclean::kFixedDiskText},
    {"NoTrackCount", headclean::kNoTrackCountText},
    {"FortyTrack", headclean::k40TrackText},
    {"EightyTrack", headclean::k80TrackText},
    {"Insert", headclean::kInsertText},
    {"Prompt", headclean::kPromptText},
    {"Remove", headclean::kRemoveText},
    {"Done", headclean::kDoneText},
};

class MessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, HoldsOneDollarSignAtItsEnd) {
  std::string text = GetParam().text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('$'), text.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(All, MessageTest, testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
