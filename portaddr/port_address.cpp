// The command logic of UARTSET over the argument list, the screen and the
// BIOS data area.
#include "portaddr/port_address.h"

#include "conunits/arg_list.h"
#include "conunits/banner.h"
#include "conunits/console.h"
#include "conunits/hex_digits.h"
#include "portaddr/bios_data_area.h"

namespace {

constexpr uint8_t kExitDone = 0;
constexpr uint8_t kExitInvalidPort = 2;
constexpr uint8_t kExitPreviousPortMissing = 3;

constexpr uint8_t kCountNibble = 0x0F;  // port count in bits 1-3, plus bit 0
constexpr uint8_t kPortCount = 4;

// The count change of a port on the equipment snapshot, made only while
// the count read before any change does not reach the port (the nibble is
// below 2, 4, 6 or 8): OR `set_bits`, then XOR `flip_bits`.
struct InstallRule {
  uint8_t set_bits;
  uint8_t flip_bits;
};

const InstallRule kRules[kPortCount] = {
    {0x02, 0x00},  // COM1: nibble below 2: OR 02h
    {0x04, 0x02},  // COM2: nibble below 4: OR 04h, then XOR 02h
    {0x02, 0x00},  // COM3: nibble below 6: OR 02h
    {0x00, 0x0E},  // COM4: nibble below 8: XOR 0Eh
};

// `item`, or the next one while it begins with '/', cut to 4; empty once
// the items run out. Cutting keeps an item's first character, so only the
// item picked is cut.
void PickItem(BoundedText<4>& picked, TextRef item) {
  while (item[0] != 0 && item[1] == '/') item = NextArg();
  picked.Assign(item);
}

// Changed in place before they are written: the port digit and the
// address's four digits of the one settings line, the port digit of the
// previous-port message.
char label[] = "    COM1 : 0000\n";
constexpr unsigned kLabelPortDigit = 7;
constexpr unsigned kLabelAddress = 11;
char previous_missing[] = "\nYou must install COM1 first!\n";
constexpr unsigned kPreviousPortDigit = sizeof "\nYou must install COM" - 1;

// 0 to 3 for COM1 to COM4 by the 4th character; kPortCount or more when
// invalid.
inline uint16_t PortIndex(const BoundedText<4>& port) {
  if (port.Length() != 4) return kPortCount;
  return static_cast<uint8_t>(port[3] - '1');  // a byte: below '1' wraps to 4 or more
}

}  // namespace

void PickPortAndAddress(PortAndAddress& picked) {
  PickItem(picked.port, FirstArg());
  PickItem(picked.address, NextArg());
}

uint16_t HexToWord(BoundedText<4>& text) {
  uint16_t value = 0;
  uint8_t* end = &text[text.Length()];
  for (uint8_t* at = &text[0]; at != end; ++at) {
    uint8_t c = *at;  // a copy: after the store below, *at would be read again
    if (c >= 'a' && c <= 'z') *at = c = static_cast<uint8_t>(c - ('a' - 'A'));
    // 'A' to 'Z' count 10 to 35, every other code counts from '0'.
    uint16_t digit = static_cast<uint16_t>(c - '0');
    if (c >= 'A' && c <= 'Z') digit = static_cast<uint16_t>(c - ('A' - 10));
    value = static_cast<uint16_t>(value * 16 + digit);
  }
  return value;
}

namespace {

// The settings reports: each title between the two empty lines around it.
// The usage lines and the report's heading are one run of fixed lines, so
// the usage report writes them all as its heading.
const char kUsageHeading[] =
    "Usage: UARTSET [PORT] [ADDRESS]\n"
    "PORT     - Port to add\n"
    "ADDRESS  - Address of Port\n"
    "\n"
    "Example: UARTSE COM3 3E8\n"
    "\n"
    "\n"
    "CURRENT SETTINGS : \n"
    "\n";
const char kOldHeading[] = "\nOLD SETTINGS : \n\n";
const char kNewHeading[] = "\nNEW SETTINGS : \n\n";

// The equipment byte as the run read it, then as the install rule changes
// it: a byte in memory, changed there in place.
uint8_t equipment;

// The settings report of `equipment`: its port count, bits 1-3 of its low
// nibble (whose bit 0 never changes it), and the addresses of up to four
// ports.
void ShowSettings(const char* heading) {
  WriteLines(heading);
  uint16_t count = (equipment & kCountNibble) >> 1;
  if (count == 0) WriteLines("     No Serial Ports installed!\n");
  if (count > kPortCount) count = kPortCount;
  // The label's digit counts along with the entry: no byte of the entry.
  label[kLabelPortDigit] = '1';
  for (uint16_t entry = 0; entry != count; ++entry) {
    HexDigits(ReadComAddress(entry), reinterpret_cast<uint8_t*>(&label[kLabelAddress]));
    WriteLines(label);
    ++label[kLabelPortDigit];
  }
  WriteLine();
}

// The install rule of port `index` (0 for COM1) on `equipment`, as read
// before any change: previous-port check, count change, address write, then
// the new settings. Returns the exit code: when the previous port is
// missing, nothing is written but the message. Inline: its one call is the
// command's last step.
inline uint8_t InstallPort(uint16_t index, uint16_t address) {
  if (index != 0 && ReadComAddress(index - 1) == 0) {
    previous_missing[kPreviousPortDigit] = static_cast<char>('0' + index);
    WriteLines(previous_missing);
    return kExitPreviousPortMissing;
  }
  // The nibble below 2 * (index + 1): its count at most `index`.
  uint16_t count = (equipment & kCountNibble) >> 1;
  if (count <= index) {
    const InstallRule& rule = kRules[index];
    equipment = static_cast<uint8_t>((equipment | rule.set_bits) ^ rule.flip_bits);
  }
  // COM1 keeps an address the BIOS found; the others always take the new one.
  if (index != 0 || count == 0) WriteComAddress(index, address);
  WriteEquipmentByte(equipment);
  ShowSettings(kNewHeading);
  return kExitDone;
}

}  // namespace

uint8_t RunPortAddressCommand() {
  ShowBanner("UARTSET", "Add COMM Port Address to Low Memory", "1.20", "07/27/91", "1989");
  equipment = ReadEquipmentByte();
  PortAndAddress picked;
  PickPortAndAddress(picked);
  if (picked.port.Length() == 0 || picked.address.Length() == 0) {
    ShowSettings(kUsageHeading);
    return kExitDone;
  }
  ShowSettings(kOldHeading);

  uint16_t index = PortIndex(picked.port);
  if (index >= kPortCount) {
    WriteLines("\n\nInvalid port: only can add COM1, COM2, COM3 or COM4\n\n");
    return kExitInvalidPort;
  }
  // The address is not padded to four characters with '0' in front: a
  // leading '0' adds nothing to the value (0 * 16 + 0), so both convert alike.
  return InstallPort(index, HexToWord(picked.address));
}
