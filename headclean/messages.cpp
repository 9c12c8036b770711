// HEADSWP's message texts, byte for byte as the console shows them. "\n"
// alone after "\r\n" leaves one more empty line; "\a" sounds the bell.
#include "headclean/messages.h"

#include "platform/platform.h"

namespace headclean {

const char kBannerText[] =
    "\r\nHEADSWP - Floppy Drive Head Cleaner  Version 1.40, 05/16/91\r\n"
    "Copyright (C) 1991 dosmaint\r\n"
    "Bug reports and comments: the dosmaint project\r\n"
    "\r\n$";
const char kUsageText[] =
    "USAGE: drive: [/Tnn] [/Pnn]\r\n\n"
    "  Where drive: refers to valid floppy drive (A:, B:, etc).\r\n"
    "        /Tnn specifies the number of tracks, e.g. /T40\r\n"
    "        /Pnn specifies the number of passes, e.g. /P10\r\n\n"
    "  Example: CLEAN A: /T40 /P10\r\n\a$";
const char kInvalidOptionText[] = "\r\nInvalid command line option\r\n\a$";
const char kDetectedText[] = "Drive type automatically detected\r\n$";
const char kFixedDiskText[] = "Specified drive is a fixed disk or a RAM disk\r\n\a$";
const char kNoTrackCountText[] =
    "Unable to detect drive type, you must specifify the number of tracks\r\n\a$";
char TrackCountText[] =
    "\r\nCleaning ?0 track drive. . .\r\n"
    "\r\nPut cleaning solution on cleaning diskette and put it in disk drive\r\n$";
const char kPromptText[] = "\r\n\nPress <RETURN> to continue \a$";
const char kRemoveText[] = "\r\n\nRemove cleaning diskette from the drive \r\n$";
const char kDoneText[] = "\r\n\nDone\r\n\n$";

}  // namespace headclean

// What the DOS start-up writes, and ends with, where the memory DOS granted
// does not hold the program's data and stack; nothing else has run then. A
// NUL follows the '$', as in every text above: on the host
// platform::DisplayString reads C strings.
extern "C" const char kNoRoomReport[] = "Not enough memory\r\n$";
extern "C" const uint8_t kNoRoomExitCode = 1;
