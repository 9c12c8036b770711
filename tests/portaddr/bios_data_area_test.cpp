// The serial-port cells of the BIOS data area, and no others.
#include "portaddr/bios_data_area.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/machine_test.h"

namespace {

class BiosDataAreaTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    for (int i = 0; i < 256; ++i) machine().bda[i] = uint8_t(0x5A + i * 13);
    before_ = machine().bda;
  }
  std::array<uint8_t, 256> before_{};
};

class ComEntryTest : public BiosDataAreaTest, public testing::WithParamInterface<int> {};

TEST_P(ComEntryTest, EntryIsTheWordAtTwiceItsNumber) {
  uint8_t entry = uint8_t(GetParam());
  EXPECT_EQ(ReadComAddress(entry), machine().Word(uint16_t(2 * entry)));
  WriteComAddress(entry, 0x12F8);
  auto expected = before_;
  expected[2 * entry] = 0xF8;
  expected[2 * entry + 1] = 0x12;
  EXPECT_EQ(machine().bda, expected);
  EXPECT_EQ(ReadComAddress(entry), 0x12F8);
}

INSTANTIATE_TEST_SUITE_P(Entries, ComEntryTest, testing::Range(0, 4),
                         [](const auto& info) { return "Com" + std::to_string(info.param + 1); });

TEST_F(BiosDataAreaTest, EquipmentByteIsAtOffset11h) {
  EXPECT_EQ(ReadEquipmentByte(), before_[0x11]);
  WriteEquipmentByte(0x3C);
  auto expected = before_;
  expected[0x11] = 0x3C;
  EXPECT_EQ(machine().bda, expected);
  EXPECT_EQ(machine().bda_writes, std::vector<uint16_t>{0x11});
}

}  // namespace
