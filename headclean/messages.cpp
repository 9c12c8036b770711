// HEADSWP's message texts, byte for byte as the console shows them. "\n"
// alone after "\r\n" leaves one more empty line; "\a" sounds the bell.
#include "headclean/messages.h"

namespace headclean {

// aligned(1): g++ would align each array to 32 bytes, padding the .COM.

[[gnu::aligned(1)]] const char kBannerText[] =
    "\r\nHEADSWP - Floppy Drive Head Cleaner  Version 1.40, 05/16/91\r\n"
    "Copyright (C) 1991 dosmaint\r\n"
    "Bug reports and comments: the dosmaint project\r\n"
    "\r\n$";
[[gnu::aligned(1)]] const char kUsageText[] =
    "USAGE: drive: [/Tnn] [/Pnn]\r\n\n"
    "  Where drive: refers to valid floppy drive (A:, B:, etc).\r\n"
    "        /Tnn specifies the number of tracks, e.g. /T40\r\n"
    "        /Pnn specifies the number of passes, e.g. /P10\r\n\n"
    "  Example: CLEAN A: /T40 /P10\r\n\a$";
[[gnu::aligned(1)]] const char kInvalidOptionText[] = "\r\nInvalid command line option\r\n\a$";
[[gnu::aligned(1)]] const char kDetectedText[] = "Drive type automatically detected\r\n$";
[[gnu::aligned(1)]] const char kFixedDiskText[] =
    "Specified drive is a fixed disk or a RAM disk\r\n\a$";
[[gnu::aligned(1)]] const char kNoTrackCountText[] =
    "Unable to detect drive type, you must specifify the number of tracks\r\n\a$";
[[gnu::aligned(1)]] const char k40TrackText[] = "\r\nCleaning 40 track drive. . .\r\n$";
[[gnu::aligned(1)]] const char k80TrackText[] = "\r\nCleaning 80 track drive. . .\r\n$";
[[gnu::aligned(1)]] const char kInsertText[] =
    "\r\nPut cleaning solution on cleaning diskette and put it in disk drive\r\n$";
[[gnu::aligned(1)]] const char kPromptText[] = "\r\n\nPress <RETURN> to continue \a$";
[[gnu::aligned(1)]] const char kRemoveText[] =
    "\r\n\nRemove cleaning diskette from the drive \r\n$";
[[gnu::aligned(1)]] const char kDoneText[] = "\r\n\nDone\r\n\n$";

}  // namespace headclean
