// libFuzzer target: HEADSWP from any command tail through the whole run, with
// a scripted disk service and standard input.
//
// Input, as FuzzedDataProvider takes it: from the end, the drive kind, CX of
// a successful AH=08h (2 bytes, high first), the standard-input kind, the
// data segment (2 bytes, high first) and the key count; from the front, the
// keys, then the command tail.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "headclean/command_line.h"
#include "headclean/disk_encoding.h"
#include "platform/host/fake_machine.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/headclean/settings_compare.h"
#include "tests/transcript.h"

namespace {

using headclean::CleanerSettings;
using platform::DiskCall;

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kGetDriveParameters = 0x08;
constexpr uint8_t kReadSectors = 0x02;
constexpr size_t kMaxKeys = 31;
constexpr size_t kMaxReads = 512;  // 256 passes of two reads
constexpr uint32_t kDmaPage = 0x10000;
const std::string kDoneEnding = ReadTranscript("headswp/done.txt");
constexpr char kBell = 0x07;

struct Scenario {
  platform::DriveScript drive;  // every drive number answers the same
  platform::StdinKind stdin_kind;
  uint16_t data_segment;
  std::string keys;
  std::string tail;
};

struct Outcome {
  int exit_code;
  CleanerSettings settings;
  std::string output;
  std::vector<DiskCall> disk_calls;
  size_t input_left;

  bool operator==(const Outcome&) const = default;
};

constexpr uint8_t kDriveKinds = 8;

platform::DriveScript Drive(uint8_t kind, uint16_t cx) {
  switch (kind) {
    case 1:
      return platform::Floppy360K();
    case 2:
      return platform::Floppy720K();
    case 3:
      return platform::Floppy1200K();
    case 4:
      return platform::Floppy1440K();
    case 5:  // a fixed or RAM disk: success with CX=0
    case 6: {
      platform::DriveScript drive = platform::Floppy360K();
      drive.params_cx = kind == 5 ? 0 : cx;
      return drive;
    }
  }
  return platform::NoDrive();
}

// Past the input's end every number is 0, so any input, even an empty one,
// is a whole scenario.
Scenario ReadScenario(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Scenario s;
  uint8_t kind = in.ConsumeIntegralInRange<uint8_t>(0, kDriveKinds - 1);
  uint16_t cx = in.ConsumeIntegral<uint16_t>();
  s.drive = Drive(kind, cx);
  s.stdin_kind = in.PickValueInArray(
      {platform::StdinKind::kConsole, platform::StdinKind::kFile, platform::StdinKind::kNul});
  s.data_segment = in.ConsumeIntegral<uint16_t>();
  s.keys = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, kMaxKeys));
  // A console that never sends Return would wait for ever: script its end.
  if (s.stdin_kind == platform::StdinKind::kConsole) s.keys += "\r\r";
  s.tail = in.ConsumeRemainingBytesAsString();
  return s;
}

Outcome Run(const Scenario& s, const std::string& tail) {
  // A fresh load of the program: the record holds its defaults.
  headclean::settings = headclean::kLoadedSettings;
  platform::ResetMachine();
  platform::FakeMachine& m = platform::TheMachine();
  // The script answers for every drive letter the tail could name; drives
  // left out answer as absent.
  for (size_t i = 0; i + 1 < tail.size() && tail[i] != char(kCarriageReturn); ++i) {
    uint8_t letter = tail[i] >= 'a' && tail[i] <= 'z' ? tail[i] - ('a' - 'A') : tail[i];
    if (tail[i + 1] == ':') m.drives[uint8_t(letter - 'A')] = s.drive;
  }
  m.stdin_kind = s.stdin_kind;
  m.data_segment = s.data_segment;
  m.standard_input.assign(s.keys.begin(), s.keys.end());
  m.SetCommandTail(tail);
  fuzz::PoisonTail(m);
  int exit_code = platform::RunProgram(ProgramMain);
  fuzz::UnpoisonTail(m);
  fuzz::Require(m.faults.empty(), "machine fault", m.faults.empty() ? "" : m.faults.front());
  return {exit_code, headclean::settings, m.standard_output, m.disk_calls, m.standard_input.size()};
}

// What every run must leave behind, whatever its input.
void CheckOutcome(const Outcome& o) {
  fuzz::Require(o.exit_code == 0 || o.exit_code == 1, "exit code not 0 or 1",
                std::to_string(o.exit_code));
  size_t queries = 0;
  std::vector<DiskCall> reads;
  for (const DiskCall& call : o.disk_calls) {
    if (call.function == kGetDriveParameters) {
      fuzz::Require(reads.empty() && ++queries == 1, "drive parameters asked twice or late");
    } else {
      fuzz::Require(call.function == kReadSectors, "unexpected disk function");
      reads.push_back(call);
    }
  }
  if (o.exit_code == 1) {
    fuzz::Require(reads.empty(), "a failed run read the disk");
    fuzz::Require(!o.output.empty() && o.output.back() == kBell, "failure without its bell");
    return;
  }
  const CleanerSettings& s = o.settings;
  fuzz::Require(queries == 1, "full run without drive detection");
  fuzz::Require(s.LastTrack != 0 && s.PassCount == 0 && s.TrackNumber == s.LastTrack,
                "settings after a full run");
  fuzz::Require(reads.size() >= 2 && reads.size() <= kMaxReads && reads.size() % 2 == 0,
                "read count", std::to_string(reads.size()));
  for (size_t i = 0; i < reads.size(); ++i) {
    const DiskCall& read = reads[i];
    uint8_t track = i % 2 == 0 ? 0 : s.LastTrack;
    fuzz::Require(read.count == 1 && read.cx == headclean::PackCylinderSector(track, 1) &&
                      read.dx == headclean::PackHeadDrive(0, s.DriveNumber),
                  "read registers");
    fuzz::Require((read.buffer & 0xFFFF) + headclean::kSectorBufferSize <= kDmaPage,
                  "sector buffer straddles 64 KiB");
  }
  fuzz::Require(o.output.ends_with(kDoneEnding), "full run not ending with Done");
}

// The same tail up to its first CR, behind blanks that fill the tail area:
// its CR is then the last byte of the tail buffer.
std::string AtTheEnd(const std::string& tail) {
  std::string text = tail.substr(0, fuzz::kTailTextMax);
  text = text.substr(0, text.find(char(kCarriageReturn)));
  return std::string(fuzz::kTailTextMax - text.size(), ' ') + text;
}

// The same tail up to its first CR, with other bytes behind it.
std::string OtherBytesBehindCr(const std::string& tail) {
  std::string text = tail.substr(0, fuzz::kTailTextMax);
  size_t cr = text.find(char(kCarriageReturn));
  std::string behind = cr == std::string::npos ? "" : text.substr(cr + 1);
  std::string prefix = text.substr(0, cr);
  for (char& c : behind) c = char(c + 1);
  behind += "A:/T80/P2/NOH/";
  std::string other = prefix + char(kCarriageReturn) + behind;
  return other.substr(0, fuzz::kTailTextMax);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scenario scenario = ReadScenario(data, size);
  Outcome outcome = Run(scenario, scenario.tail);
  CheckOutcome(outcome);
  // Also catches state left over from the run before.
  std::string other = OtherBytesBehindCr(scenario.tail);
  fuzz::Require(Run(scenario, other) == outcome, "bytes behind the first CR changed the run",
                fuzz::Hex(scenario.tail) + "| " + fuzz::Hex(other));
  // Blanks only separate, so leading ones change nothing.
  fuzz::Require(Run(scenario, AtTheEnd(scenario.tail)) == outcome, "leading blanks changed the run",
                fuzz::Hex(scenario.tail));
  return 0;
}
