// HEADSWP's messages: each one fixed string with '$' behind it, written whole.
#pragma once

namespace headclean {

extern const char kBannerText[];
extern const char kUsageText[];
extern const char kInvalidOptionText[];
extern const char kDetectedText[];
extern const char kFixedDiskText[];
extern const char kNoTrackCountText[];
// The drive announcement, "Cleaning 40 track drive" or "... 80 ...", and the
// request to insert the diskette, which always follows it: one text for
// both counts, whose tens digit at kTrackCountDigit the run sets before it
// writes it (one digit is smaller than a second text).
extern char TrackCountText[];
constexpr unsigned kTrackCountDigit = 11;
extern const char kPromptText[];
extern const char kRemoveText[];
extern const char kDoneText[];

}  // namespace headclean
