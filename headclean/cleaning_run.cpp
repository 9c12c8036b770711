// HEADSWP's cleaning run from the parsed settings to the exit code.
#include "headclean/cleaning_run.h"

#include "headclean/command_line.h"
#include "headclean/disk_encoding.h"
#include "headclean/messages.h"
#include "platform/platform.h"

namespace headclean {
namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t k40TrackLastTrack = 39;
constexpr uint8_t kFirstSector = 1;
constexpr uint8_t kOneSector = 1;

// Device-information word of INT 21h AX=4400h.
constexpr uint16_t kIsDevice = 0x80;
constexpr uint16_t kIsNulDevice = 0x04;  // meaningful for devices only
// Input status of INT 21h AX=4406h for a file.
constexpr uint8_t kAtEndOfFile = 0x00;

// The track is a byte, so the cylinder's bits 8-9 are 0. Read back from the
// record: the argument's register is taken by the call for the buffer.
void ReadTrack(uint8_t track) {
  settings.TrackNumber = track;
  platform::ReadSectors(kOneSector, PackTrackSector(settings.TrackNumber, kFirstSector),
                        PackHeadDrive(settings.HeadNumber, settings.DriveNumber), SectorBuffer());
}

// Asks the BIOS for the drive's geometry; may replace LastTrack or end the
// program on a fixed or RAM disk. Inline, as CleanPass: each has one call,
// in RunCleaner, where its code costs no call.
inline void DetectDrive() {
  platform::DiskStatus status = platform::GetDriveParameters(settings.DriveNumber);
  if (status.failed) return;
  if (ReportsNoGeometry(status.cx)) FailWith(kFixedDiskText);
  settings.LastTrack = HighestCylinderLow8(status.cx);
  platform::DisplayString(kDetectedText);
}

// One pass: a read at track 0, then one at LastTrack.
inline void CleanPass() {
  ReadTrack(0);
  ReadTrack(settings.LastTrack);
}

// Writes the prompt and waits for Return. The end of redirected input counts
// as Return, so a run fed from a file or NUL cannot hang: a file at its end
// answers 08h at once and NUL hands out 00h for ever, so only a console (or
// another device) is worth waiting for. Each way out a return of its own:
// no truth value is made and tested again.
void WaitForReturn() {
  platform::DisplayString(kPromptText);
  for (;;) {
    uint16_t info = platform::StdinDeviceInfo();
    if (info & kIsDevice) {
      if (info & kIsNulDevice) return;
    } else if (platform::StdinInputStatus() == kAtEndOfFile) {
      return;
    }
    if (platform::ReadCharNoEcho() == kCarriageReturn) return;
  }
}

}  // namespace

uint8_t SectorReserve[kSectorReserveSize];

uint8_t* SectorBuffer() {
  // One half or the other as a constant address: smaller than the sum of
  // the reserve's address and the offset.
  bool upper = SectorBufferOffset(platform::LinearAddress(SectorReserve)) != 0;
  return upper ? SectorReserve + kSectorBufferSize : SectorReserve;
}

void RunCleaner() {
  ParseCommandTail();
  if (settings.NoHeader != 1) platform::DisplayString(kBannerText);
  if (settings.DriveNumber == kNoDrive) FailWith(kUsageText);
  DetectDrive();
  if (settings.LastTrack == 0) FailWith(kNoTrackCountText);
  TrackCountText[kTrackCountDigit] = settings.LastTrack == k40TrackLastTrack ? '4' : '8';
  platform::DisplayString(TrackCountText);
  WaitForReturn();
  do {
    CleanPass();
  } while (--settings.PassCount != 0);
  platform::DisplayString(kRemoveText);
  WaitForReturn();
  platform::DisplayString(kDoneText);
  platform::Terminate(0);
}

}  // namespace headclean
