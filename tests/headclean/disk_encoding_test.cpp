// INT 13h register encodings and the sector buffer's place in its reserve.
#include "headclean/disk_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct GeometryCase {
  const char* name;
  uint16_t cx;
  uint16_t cylinder;
  uint8_t sector;
};

const GeometryCase kGeometries[] = {
    {"Floppy360K", 0x2709, 39, 9},   {"Floppy720K", 0x4F09, 79, 9},
    {"Floppy1200K", 0x4F0F, 79, 15}, {"Floppy1440K", 0x4F12, 79, 18},
    {"Nothing", 0x0000, 0, 0},       {"HighBitsOnly", 0x00C0, 768, 0},
    {"Highest", 0xFFFF, 1023, 63},   {"Cylinder256", 0x0041, 256, 1},
    {"Cylinder512", 0x0080, 512, 0},
};

class GeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, DecodesTheCylinder) {
  EXPECT_EQ(headclean::HighestCylinder(GetParam().cx), GetParam().cylinder);
}

TEST_P(GeometryTest, PackingGivesTheSameCx) {
  EXPECT_EQ(headclean::PackCylinderSector(GetParam().cylinder, GetParam().sector), GetParam().cx);
}

INSTANTIATE_TEST_SUITE_P(Answers, GeometryTest, testing::ValuesIn(kGeometries),
                         [](const auto& info) { return std::string(info.param.name); });

// The byte a track count keeps, for every CX.
TEST(HighestCylinderLow8Test, IsTheLow8BitsOfTheCylinder) {
  for (uint32_t cx = 0; cx <= 0xFFFF; ++cx) {
    ASSERT_EQ(headclean::HighestCylinderLow8(static_cast<uint16_t>(cx)),
              static_cast<uint8_t>(headclean::HighestCylinder(static_cast<uint16_t>(cx))))
        << cx;
  }
}

// Every track a byte holds, with every sector: as PackCylinderSector packs it.
TEST(TrackSectorTest, PacksAsTheCylinderBelow256) {
  for (int track = 0; track < 256; ++track) {
    for (int sector = 0; sector < 256; ++sector) {
      ASSERT_EQ(headclean::PackTrackSector(uint8_t(track), uint8_t(sector)),
                headclean::PackCylinderSector(uint16_t(track), uint8_t(sector)))
          << track << " " << sector;
    }
  }
}

TEST(NoGeometryTest, HoldsExactlyWhenCylinderAndSectorAreBoth0) {
  for (uint32_t cx = 0; cx <= 0xFFFF; ++cx) {
    bool both_zero =
        headclean::HighestCylinder(static_cast<uint16_t>(cx)) == 0 && (cx & 0x3F) == 0;  // sector
    ASSERT_EQ(headclean::ReportsNoGeometry(static_cast<uint16_t>(cx)), both_zero) << cx;
  }
}

TEST(HeadDriveTest, PutsHeadHighAndDriveLow) {
  EXPECT_EQ(headclean::PackHeadDrive(0, 0x00), 0x0000);
  EXPECT_EQ(headclean::PackHeadDrive(0, 0xF0), 0x00F0);
  EXPECT_EQ(headclean::PackHeadDrive(1, 0x01), 0x0101);
  EXPECT_EQ(headclean::PackHeadDrive(0xFF, 0x80), 0xFF80);
}

TEST(SectorBufferOffsetTest, PicksAHalfWithinOne64KPage) {
  for (uint32_t page = 0; page < 0x100000; page += 0x10000) {
    for (uint32_t low = 0; low <= 0xFFFF; ++low) {
      uint32_t reserve = page + low;
      uint16_t offset = headclean::SectorBufferOffset(reserve);
      ASSERT_TRUE(offset == 0 || offset == headclean::kSectorBufferSize) << reserve;
      uint32_t first = reserve + offset;
      uint32_t last = first + headclean::kSectorBufferSize - 1;
      ASSERT_EQ(first >> 16, last >> 16) << std::hex << reserve;
      // The first half serves wherever it can.
      ASSERT_EQ(offset == 0, (reserve >> 16) == ((reserve + 1023) >> 16)) << std::hex << reserve;
    }
  }
}

}  // namespace
