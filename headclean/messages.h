// HEADSWP's messages: each one fixed string with '$' behind it, written whole.
#pragma once

namespace headclean {

extern const char kBannerText[];
extern const char kUsageText[];
extern const char kInvalidOptionText[];
extern const char kDetectedText[];
extern const char kFixedDiskText[];
extern const char kNoTrackCountText[];
extern const char k40TrackText[];
extern const char k80TrackText[];
extern const char kInsertText[];
extern const char kPromptText[];
extern const char kRemoveText[];
extern const char kDoneText[];

}  // namespace headclean
