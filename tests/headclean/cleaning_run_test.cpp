// The cleaning run end to end on the in-memory PC: transcripts, exit codes,
// disk calls and the waits.
#include "headclean/cleaning_run.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "headclean/command_line.h"
#include "platform/platform.h"
#include "tests/headclean/cleaner_test.h"
#include "tests/transcript.h"

namespace {

using platform::DiskCall;
using platform::DriveScript;

// The console texts, from the transcripts the DOS tests check too.
const std::string kBanner = ReadTranscript("headswp/banner.txt");
const std::string kUsage = ReadTranscript("headswp/usage.txt");
const std::string kInvalid = ReadTranscript("headswp/invalid.txt");
const std::string kDetected = ReadTranscript("headswp/detected.txt");
const std::string kFixedDisk = ReadTranscript("headswp/fixed_disk.txt");
const std::string kNoTrackCount = ReadTranscript("headswp/no_track_count.txt");
const std::string k40Track = ReadTranscript("headswp/tracks_40.txt");
const std::string k80Track = ReadTranscript("headswp/tracks_80.txt");
const std::string kInsert = ReadTranscript("headswp/insert.txt");
const std::string kPrompt = ReadTranscript("headswp/prompt.txt");
const std::string kRemove = ReadTranscript("headswp/remove.txt");
const std::string kDone = ReadTranscript("headswp/done.txt");

// After the drive announcement, everything a full run writes.
const std::string kFullRunTail = ReadTranscript("headswp/full_run_tail.txt");

DriveScript Answering(uint16_t cx) {
  DriveScript drive = platform::Floppy360K();
  drive.params_cx = cx;
  return drive;
}

DiskCall Parameters(uint8_t drive) {
  return {0x08, 0, 0, drive, 0};
}

bool Straddles64K(uint32_t linear, uint32_t size) {
  return linear >> 16 != (linear + size - 1) >> 16;
}

// Where the reads must land for the machine's DS: the first 1,024 bytes of
// the reserve, unless they cross a 64 KiB boundary; then the next 1,024.
const uint8_t* ExpectedBuffer() {
  bool first_straddles = Straddles64K(platform::LinearAddress(headclean::SectorReserve), 1024);
  return headclean::SectorReserve + (first_straddles ? 1024 : 0);
}

DiskCall Read(uint8_t drive, uint8_t cylinder) {
  return {0x02, 1, static_cast<uint16_t>(cylinder << 8 | 1), drive,
          platform::LinearAddress(ExpectedBuffer())};
}

// Get drive parameters, then two reads a pass.
std::vector<DiskCall> Calls(uint8_t drive, int passes, uint8_t last_track) {
  std::vector<DiskCall> calls{Parameters(drive)};
  for (int i = 0; i < passes; ++i) {
    calls.push_back(Read(drive, 0));
    calls.push_back(Read(drive, last_track));
  }
  return calls;
}

class CleaningRunTest : public CleanerTest {
 protected:
  int Run(const std::string& tail) {
    machine().SetCommandTail(tail);
    return platform::RunProgram(ProgramMain);
  }
};

// ---- Runs that end with exit code 1 -------------------------------------

struct FailureCase {
  const char* name;
  std::string tail;
  DriveScript drive_a;
  std::string output;
  bool asks_drive_a;  // whether get drive parameters is called for A:
};

std::string FailureName(const testing::TestParamInfo<FailureCase>& info) {
  return info.param.name;
}

const FailureCase kFailures[] = {
    {"EmptyTail", "", platform::Floppy360K(), kBanner + kUsage, false},
    {"NoHeaderAlone", " /NOH", platform::Floppy360K(), kUsage, false},
    {"AtSignIsNoDrive", " @: /T40", platform::Floppy360K(), kBanner + kUsage, false},
    {"InvalidOption", " A: /X", platform::Floppy360K(), kInvalid, false},
    {"NoHeaderWord", " /NOHEADER", platform::Floppy360K(), kInvalid, false},
    {"ServiceFailsWithoutTracks", " A:", platform::NoDrive(), kBanner + kNoTrackCount, true},
    {"ServiceFailsWithOneTrack", " A: /T1", platform::NoDrive(), kBanner + kNoTrackCount, true},
    {"ServiceFailsWithoutHeader", " A: /NOH", platform::NoDrive(), kNoTrackCount, true},
    {"FixedDisk", " A:", Answering(0x0000), kBanner + kFixedDisk, true},
    {"FixedDiskDespiteTracks", " A: /T40 /NOH", Answering(0x0000), kFixedDisk, true},
    {"CylinderZero", " A: /T40", Answering(0x0009), kBanner + kDetected + kNoTrackCount, true},
    {"Cylinder256", " A: /T40", Answering(0x0049), kBanner + kDetected + kNoTrackCount, true},
    {"SectorOnlyHighBits", " A:", Answering(0x00C0), kBanner + kDetected + kNoTrackCount, true},
};

class FailureTest : public CleaningRunTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, WritesItsMessagesAndEndsWithCode1) {
  const FailureCase& c = GetParam();
  machine().drives[0] = c.drive_a;
  machine().standard_input = {'\r', '\r'};
  EXPECT_EQ(Run(c.tail), 1);
  EXPECT_EQ(machine().standard_output, c.output);
  std::vector<DiskCall> calls;
  if (c.asks_drive_a) calls.push_back(Parameters(0));
  EXPECT_EQ(machine().disk_calls, calls);
  EXPECT_EQ(machine().standard_input.size(), 2u);  // no wait was reached
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureTest, testing::ValuesIn(kFailures), FailureName);

// ---- Full runs ----------------------------------------------------------

struct FullRunCase {
  const char* name;
  std::string tail;
  uint8_t drive;
  DriveScript script;
  std::string announcement;  // what the run writes before the insert text
  int passes;
  uint8_t last_track;
};

std::string FullRunName(const testing::TestParamInfo<FullRunCase>& info) {
  return info.param.name;
}

const FullRunCase kFullRuns[] = {
    {"Floppy360K", " A:", 0, platform::Floppy360K(), kBanner + kDetected + k40Track, 10, 39},
    {"Floppy720K", " a:", 0, platform::Floppy720K(), kBanner + kDetected + k80Track, 10, 79},
    {"Floppy1200K", " B:", 1, platform::Floppy1200K(), kBanner + kDetected + k80Track, 10, 79},
    {"Floppy1440K", " b:", 1, platform::Floppy1440K(), kBanner + kDetected + k80Track, 10, 79},
    {"DetectionOverridesTracks", " A: /T40", 0, platform::Floppy720K(),
     kBanner + kDetected + k80Track, 10, 79},
    {"ServiceFailsWith40Tracks", " A: /T40", 0, platform::NoDrive(), kBanner + k40Track, 10, 39},
    {"ServiceFailsWith35Tracks", " A: /T35", 0, platform::NoDrive(), kBanner + k80Track, 10, 34},
    {"ServiceFailsWithTrackWithoutDigits", " A: /T", 0, platform::NoDrive(), kBanner + k80Track, 10,
     255},
    {"HighCylinderBitsDropped", " A:", 0, Answering(0x27C9), kBanner + kDetected + k40Track, 10,
     39},
    {"NoHeader", " /NOH A:", 0, platform::Floppy360K(), kDetected + k40Track, 10, 39},
    {"OnePass", " A: /P1", 0, platform::Floppy360K(), kBanner + kDetected + k40Track, 1, 39},
    {"MostPasses", " A: /P255", 0, platform::Floppy360K(), kBanner + kDetected + k40Track, 255, 39},
    {"ZeroPassesMean256", " A: /P0", 0, platform::Floppy360K(), kBanner + kDetected + k40Track, 256,
     39},
    {"DriveNumberAsGiven", " 1: /T80", 0xF0, platform::NoDrive(), kBanner + k80Track, 10, 79},
};

class FullRunTest : public CleaningRunTest, public testing::WithParamInterface<FullRunCase> {};

TEST_P(FullRunTest, WritesTheWholeRunAndReadsBothEnds) {
  const FullRunCase& c = GetParam();
  machine().drives[c.drive] = c.script;
  machine().standard_input = {'\r', '\r'};
  EXPECT_EQ(Run(c.tail), 0);
  EXPECT_EQ(machine().standard_output, c.announcement + kFullRunTail);
  EXPECT_EQ(machine().disk_calls, Calls(c.drive, c.passes, c.last_track));
  EXPECT_TRUE(machine().standard_input.empty());
  // Counted down to 0, the last read at the last track.
  headclean::CleanerSettings after = headclean::settings;
  EXPECT_EQ(after.PassCount, 0);
  EXPECT_EQ(after.TrackNumber, c.last_track);
  EXPECT_EQ(after.LastTrack, c.last_track);
  EXPECT_EQ(after.HeadNumber, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, FullRunTest, testing::ValuesIn(kFullRuns), FullRunName);

// ---- A drive letter with no diskette unit behind it ------------------------

// BIOSes answer get drive parameters for a unit that is not there in one of
// two ways: with CF set (DOSBox; SeaBIOS for a unit it lacks), or with no
// error and no geometry, CX = 0 (Bochs's BIOS, XT-class BIOSes). HEADSWP C:
// on a PC with two units follows each.
struct MissingUnitCase {
  const char* name;
  DriveScript bios_answer;
  std::string tail;
  int exit_code;
  std::string output;
  int passes;  // of reads at track 0 and at 79 (/T80)
};

std::string MissingUnitName(const testing::TestParamInfo<MissingUnitCase>& info) {
  return info.param.name;
}

const MissingUnitCase kMissingUnits[] = {
    {"FailingBiosAsksForTracks", platform::NoDrive(), " C:", 1, kBanner + kNoTrackCount, 0},
    {"FailingBiosRunsUnseenPasses", platform::NoDrive(), " C: /T80", 0,
     kBanner + k80Track + kFullRunTail, 10},
    {"ZeroGeometryBiosIsAFixedDisk", Answering(0x0000), " C:", 1, kBanner + kFixedDisk, 0},
    {"ZeroGeometryBiosIsAFixedDiskDespiteTracks", Answering(0x0000), " C: /T80", 1,
     kBanner + kFixedDisk, 0},
};

class MissingUnitTest : public CleaningRunTest,
                        public testing::WithParamInterface<MissingUnitCase> {};

TEST_P(MissingUnitTest, FollowsTheBiosAnswer) {
  const MissingUnitCase& c = GetParam();
  machine().drives[0] = platform::Floppy360K();
  machine().drives[1] = platform::Floppy1440K();
  machine().drives[2] = c.bios_answer;
  machine().standard_input = {'\r', '\r'};
  EXPECT_EQ(Run(c.tail), c.exit_code);
  EXPECT_EQ(machine().standard_output, c.output);
  EXPECT_EQ(machine().disk_calls, Calls(2, c.passes, 79));
}

INSTANTIATE_TEST_SUITE_P(Bioses, MissingUnitTest, testing::ValuesIn(kMissingUnits),
                         MissingUnitName);

// ---- The waits ----------------------------------------------------------

const std::string kUpToFirstPrompt = kBanner + kDetected + k40Track + kInsert + kPrompt;
const std::string kUpToSecondPrompt = kUpToFirstPrompt + kRemove + kPrompt;

struct WaitCase {
  const char* name;
  platform::StdinKind kind;
  std::string input;
  int exit_code;       // -2: still waiting on the console
  std::string output;  // the whole transcript
  int passes;
};

std::string WaitName(const testing::TestParamInfo<WaitCase>& info) {
  return info.param.name;
}

const WaitCase kWaits[] = {
    {"OtherKeysAreDropped", platform::StdinKind::kConsole,
     std::string("a \x1b\n\0\x7f\r", 7) + "x\r", 0, kUpToSecondPrompt + kDone, 10},
    {"OtherKeysKeepTheFirstWait", platform::StdinKind::kConsole, "ab\n\x1b", -2, kUpToFirstPrompt,
     0},
    {"OtherKeysKeepTheSecondWait", platform::StdinKind::kConsole, "x\ry\n", -2, kUpToSecondPrompt,
     10},
    {"FileEndingAtOnce", platform::StdinKind::kFile, "", 0, kUpToSecondPrompt + kDone, 10},
    {"FileWithoutReturn", platform::StdinKind::kFile, "abc", 0, kUpToSecondPrompt + kDone, 10},
    {"FileWithOneReturn", platform::StdinKind::kFile, "a\rb", 0, kUpToSecondPrompt + kDone, 10},
    {"FileWithTwoReturns", platform::StdinKind::kFile, "\r\r", 0, kUpToSecondPrompt + kDone, 10},
    {"Nul", platform::StdinKind::kNul, "", 0, kUpToSecondPrompt + kDone, 10},
};

class WaitTest : public CleaningRunTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTest, WaitsForReturnOrTheEndOfInput) {
  const WaitCase& c = GetParam();
  machine().drives[0] = platform::Floppy360K();
  machine().stdin_kind = c.kind;
  machine().standard_input.assign(c.input.begin(), c.input.end());
  EXPECT_EQ(Run(" A:"), c.exit_code);
  EXPECT_EQ(machine().standard_output, c.output);
  EXPECT_EQ(machine().disk_calls, Calls(0, c.passes, 39));
  EXPECT_TRUE(machine().standard_input.empty());
  // It sees the end before it reads on: DOSBox-X ends a program that reads
  // past the end of redirected input.
  EXPECT_EQ(machine().reads_past_input_end, 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, WaitTest, testing::ValuesIn(kWaits), WaitName);

// ---- Where the reads land -----------------------------------------------

class SectorBufferTest : public CleanerTest {};

TEST_F(SectorBufferTest, IsTheHalfOfTheReserveWithinOne64KPageWhereverTheProgramLoads) {
  uint32_t halves[2] = {0, 0};
  for (uint32_t segment = 0; segment <= 0xFFFF; ++segment) {
    machine().data_segment = static_cast<uint16_t>(segment);
    const uint8_t* buffer = headclean::SectorBuffer();
    ASSERT_EQ(buffer, ExpectedBuffer()) << "DS " << segment;
    ASSERT_FALSE(Straddles64K(platform::LinearAddress(buffer), 1024)) << "DS " << segment;
    ++halves[buffer == headclean::SectorReserve ? 0 : 1];
  }
  // Both halves serve, the second at the few places where the first does not fit.
  EXPECT_GT(halves[1], 0u);
  EXPECT_GT(halves[0], halves[1]);
}

TEST_F(SectorBufferTest, EveryReadOfARunAvoidsTheBoundary) {
  machine().drives[0] = platform::Floppy360K();
  machine().stdin_kind = platform::StdinKind::kNul;
  for (uint32_t segment = 0; segment <= 0xFFFF; segment += 7) {
    SCOPED_TRACE(segment);
    machine().data_segment = static_cast<uint16_t>(segment);
    machine().disk_calls.clear();
    machine().standard_output.clear();
    headclean::settings = headclean::kLoadedSettings;
    machine().SetCommandTail(" A: /P1");
    ASSERT_EQ(platform::RunProgram(ProgramMain), 0);
    ASSERT_EQ(machine().disk_calls.size(), 3u);
    ASSERT_EQ(machine().disk_calls, Calls(0, 1, 39));
  }
}

}  // namespace
