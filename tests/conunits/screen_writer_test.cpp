// The screen writer: where the characters land, the cursor, wrapping,
// scrolling and the text segment of each video mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conunits/console.h"
#include "platform/platform.h"
#include "tests/conunits/screen_test.h"

namespace {

using ScreenWriterTest = ScreenTest;

TEST_F(ScreenWriterTest, WritesAtTheCursorInTheAttributeFoundThere) {
  machine().bda[0x50] = 10;
  machine().bda[0x51] = 5;
  StartScreenWriter();
  Write("Hi \a!\r\n");  // the bell is a glyph like any other
  EXPECT_EQ(Transcript(), "\n\n\n\n\n~~~~~~~~~~Hi \a!\n");
  EXPECT_EQ(machine().cursor_row, 6);
  EXPECT_EQ(machine().cursor_column, 0);
}

TEST_F(ScreenWriterTest, CursorFollowsEveryWrite) {
  StartScreenWriter();
  Write("ABC");
  EXPECT_EQ(machine().cursor_row, 0);
  EXPECT_EQ(machine().cursor_column, 3);
  EXPECT_EQ(machine().bda[0x50], 3);
  Write("\r\nD");
  EXPECT_EQ(machine().cursor_row, 1);
  EXPECT_EQ(machine().cursor_column, 1);
}

// WriteUpTo stops at its `end`, which it does not write, and gives its
// address; a NUL before it is a glyph like any other.
TEST_F(ScreenWriterTest, WriteUpToStopsAtItsEnd) {
  StartScreenWriter();
  const char text[] = "ab\0c\nd\n";
  const char* stop = WriteUpTo(text, '\n');
  EXPECT_EQ(stop, text + 4);
  EXPECT_EQ(machine().Cell(0, 2), 0x1E00);
  EXPECT_EQ(Transcript(), std::string("ab\0c\n", 5));
  EXPECT_EQ(machine().cursor_row, 0);
  EXPECT_EQ(machine().cursor_column, 4);
  EXPECT_EQ(WriteUpTo(stop, '\n'), stop);  // nothing before it
  EXPECT_EQ(machine().cursor_column, 4);
  EXPECT_EQ(WriteUpTo(stop + 1, '\0'), stop + 3);  // "d", then a line feed
  EXPECT_EQ(Transcript(), std::string("ab\0cd\n", 6));
  EXPECT_EQ(machine().cursor_row, 1);
  EXPECT_EQ(machine().cursor_column, 5);
}

TEST_F(ScreenWriterTest, CarriageReturnGoesBackAndLineFeedKeepsTheColumn) {
  StartScreenWriter();
  Write("ABCD\rx\ny");
  EXPECT_EQ(Transcript(), "xBCD\n~y\n");
}

TEST_F(ScreenWriterTest, WritingPastTheLastColumnContinuesOnTheNextRow) {
  StartScreenWriter();
  Write((std::string(83, 'w') + "\r\n").c_str());
  Write((std::string(80, 'v') + "\r\n").c_str());  // fills its row, so CR LF adds one
  Write("u\r\n");
  EXPECT_EQ(Transcript(), std::string(80, 'w') + "\nwww\n" + std::string(80, 'v') + "\n\nu\n");
}

TEST_F(ScreenWriterTest, BlinkBitOfTheAttributeIsDropped) {
  SetCell(0, 0, 0xF441);
  StartScreenWriter();
  Write("x");
  EXPECT_EQ(machine().Cell(0, 0), 0x7478);
}

struct ColumnsCase {
  const char* name;
  uint16_t cell;  // BDA 4Ah at start-up
  int columns;    // the row width the writer keeps to
};

class ColumnsTest : public ScreenTest, public testing::WithParamInterface<ColumnsCase> {};

// A data area that claims no columns, or a count with the top bit set, would
// leave no row to write in: the writer takes 80.
TEST_P(ColumnsTest, RowsAreAsWideAsTheDataAreaSaysOr80) {
  const ColumnsCase& c = GetParam();
  machine().SetWord(0x4A, c.cell);
  StartScreenWriter();
  Write(std::string(c.columns + 3, 'w').c_str());
  EXPECT_EQ(machine().cursor_row, 1);
  EXPECT_EQ(machine().cursor_column, 3);
  // Row after row in video memory.
  for (int i = 0; i < c.columns + 3; ++i) {
    EXPECT_EQ(platform::FarRead16(0xB800, uint16_t(2 * i)), 0x1E77) << "character " << i;
  }
  EXPECT_EQ(platform::FarRead16(0xB800, uint16_t(2 * (c.columns + 3))), kBackground);
}

const ColumnsCase kColumnsCases[] = {
    {"Forty", 40, 40},      {"Eighty", 80, 80},      {"Zero", 0, 80},
    {"TopBit", 0x8000, 80}, {"AllOnes", 0xFFFF, 80},
};

INSTANTIATE_TEST_SUITE_P(Cells, ColumnsTest, testing::ValuesIn(kColumnsCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScrollCase {
  const char* name;
  uint8_t last_row_byte;  // BDA 84h
  int rows;
};

class ScrollTest : public ScreenTest, public testing::WithParamInterface<ScrollCase> {};

// A line feed on the bottom row moves every row up and blanks the new bottom
// row in the text attribute.
TEST_P(ScrollTest, LineFeedOnTheBottomRowScrollsUp) {
  const ScrollCase& c = GetParam();
  machine().bda[0x84] = c.last_row_byte;
  auto before = [](int row, int column) { return uint16_t(0x2A00 | ('A' + (row + column) % 26)); };
  for (int row = 0; row < c.rows; ++row) {
    for (int column = 0; column < 80; ++column) SetCell(row, column, before(row, column));
  }
  SetCell(c.rows, 0, 0x1234);  // the row below the screen stays as it is
  machine().bda[0x51] = uint8_t(c.rows - 1);
  StartScreenWriter();
  Write("Z\r\n");

  std::vector<uint16_t> expected, actual;
  for (int row = 0; row <= c.rows; ++row) {
    for (int column = 0; column < 80; ++column) {
      uint16_t cell = row < c.rows - 1 ? before(row + 1, column) : uint16_t(0x2A20);
      if (row == c.rows - 2 && column == 0) cell = 0x2A5A;
      if (row == c.rows) cell = column == 0 ? 0x1234 : 0;
      expected.push_back(cell);
      actual.push_back(row == c.rows && column > 0 ? 0 : machine().Cell(row, column));
    }
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(machine().cursor_row, c.rows - 1);
  EXPECT_EQ(machine().cursor_column, 0);
}

const ScrollCase kScrollCases[] = {
    {"Rows25", 24, 25},
    {"ZeroMeans25", 0, 25},
    {"Rows43", 42, 43},
};

INSTANTIATE_TEST_SUITE_P(Rows, ScrollTest, testing::ValuesIn(kScrollCases),
                         [](const auto& info) { return std::string(info.param.name); });

// FFh in the rows cell counts as no rows at all: a line feed then has no
// screen to scroll, and only the written cell changes.
TEST_F(ScreenWriterTest, NoRowsLeavesNothingToScroll) {
  machine().bda[0x84] = 0xFF;
  machine().bda[0x51] = 3;
  StartScreenWriter();
  std::vector<uint8_t> expected = machine().video;
  size_t cell = (0xB800 - platform::kVideoBase) * 16u + 3 * 160;
  expected[cell] = 'Z';
  expected[cell + 1] = kTextAttribute;
  Write("Z\r\n");
  EXPECT_EQ(machine().video, expected);
}

struct ModeCase {
  const char* name;
  uint8_t mode;      // BDA 49h at start-up
  bool switched;     // to mode 3 first
  uint16_t segment;  // where the text lands
};

class VideoModeTest : public MachineTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(VideoModeTest, WritesToTheSegmentOfATextMode) {
  const ModeCase& c = GetParam();
  machine().SetTextMode(c.mode & 0x7F, 80, 25);
  machine().bda[0x49] = c.mode;
  uint16_t other = c.segment == 0xB000 ? 0xB800 : 0xB000;
  uint16_t other_before = machine().video[(other - platform::kVideoBase) * 16u];
  StartScreenWriter();
  Write("X");
  EXPECT_EQ(machine().video_mode_sets, c.switched ? 1 : 0);
  EXPECT_EQ(platform::FarRead16(c.segment, 0), 0x0758);
  EXPECT_EQ(machine().video[(other - platform::kVideoBase) * 16u], other_before);
}

const ModeCase kModeCases[] = {
    {"Mode0", 0x00, false, 0xB800},          {"Mode1", 0x01, false, 0xB800},
    {"Mode2", 0x02, false, 0xB800},          {"Mode3", 0x03, false, 0xB800},
    {"Mode3TopBitSet", 0x83, false, 0xB800}, {"Mode7", 0x07, false, 0xB000},
    {"Mode4", 0x04, true, 0xB800},           {"Mode6", 0x06, true, 0xB800},
    {"Mode13h", 0x13, true, 0xB800},         {"Mode13hTopBitSet", 0x93, true, 0xB800},
};

INSTANTIATE_TEST_SUITE_P(Modes, VideoModeTest, testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
