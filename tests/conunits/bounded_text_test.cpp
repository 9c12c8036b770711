// Bounded texts keep the first characters of what does not fit.
#include "conunits/bounded_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/conunits/text_helpers.h"

namespace {

struct StoreCase {
  const char* name;
  std::string text;
  std::string in4, in79, in255;
};

class BoundedTextTest : public testing::TestWithParam<StoreCase> {};

TEST_P(BoundedTextTest, KeepsTheFirstCharactersUpToItsMaximum) {
  const StoreCase& c = GetParam();
  BoundedText<255> text = Bounded(c.text);
  BoundedText<4> t4;
  BoundedText<79> t79;
  BoundedText<255> t255;
  t4.Assign(text.Ref());
  t79.Assign(text.Ref());
  t255.Assign(text.Ref());
  EXPECT_EQ(Str(t4.Ref()), c.in4);
  EXPECT_EQ(Str(t79.Ref()), c.in79);
  EXPECT_EQ(Str(t255.Ref()), c.in255);
}

const std::string k255 = std::string(100, 'a') + std::string(100, 'b') + std::string(55, 'c');

const StoreCase kStoreCases[] = {
    {"Empty", "", "", "", ""},
    {"Short", "3E8", "3E8", "3E8", "3E8"},
    {"Exactly4", "COM3", "COM3", "COM3", "COM3"},
    {"Five", "COM12", "COM1", "COM12", "COM12"},
    {"Exactly79", std::string(79, 'x'), "xxxx", std::string(79, 'x'), std::string(79, 'x')},
    {"Eighty", std::string(79, 'x') + "y", "xxxx", std::string(79, 'x'),
     std::string(79, 'x') + "y"},
    {"Full", k255, "aaaa", std::string(79, 'a'), k255},
};

INSTANTIATE_TEST_SUITE_P(Widths, BoundedTextTest, testing::ValuesIn(kStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No constructor runs: zeroed memory, as of static storage or an empty
// initialiser, holds an empty text.
BoundedText<4> in_static_storage;

TEST(BoundedText, ZeroedIsEmpty) {
  BoundedText<4> initialised = {};
  EXPECT_EQ(Str(in_static_storage.Ref()), "");
  EXPECT_EQ(Str(initialised.Ref()), "");
}

TEST(BoundedText, AssignReplacesTheWholeText) {
  BoundedText<4> t;
  t.Assign(Bounded("ABCD").Ref());
  t.Assign(Bounded("x").Ref());
  EXPECT_EQ(Str(t.Ref()), "x");
}

TEST(BoundedText, StoreCharsWritesNothingBeyondTheMaximum) {
  uint8_t buffer[9] = "--------";
  StoreChars(buffer, 3, reinterpret_cast<const uint8_t*>("abcdef"), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8),
            "\x03"
            "abc----");
}

}  // namespace
