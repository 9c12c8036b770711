// Bounded texts keep the first characters of what does not fit.
#include "conunits/bounded_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Str(TextRef text) {
  return std::string(text.chars, text.length);
}

struct StoreCase {
  const char* name;
  std::string text;
  std::string in4, in79, in255;
};

class BoundedTextTest : public testing::TestWithParam<StoreCase> {};

TEST_P(BoundedTextTest, KeepsTheFirstCharactersUpToItsMaximum) {
  const StoreCase& c = GetParam();
  TextRef text{c.text.data(), uint16_t(c.text.size())};
  BoundedText<4> t4;
  BoundedText<79> t79;
  BoundedText<255> t255;
  t4.Assign(text);
  t79.Assign(text);
  t255.Assign(text);
  EXPECT_EQ(Str(t4.Ref()), c.in4);
  EXPECT_EQ(Str(t79.Ref()), c.in79);
  EXPECT_EQ(Str(t255.Ref()), c.in255);
}

const std::string k300 = std::string(100, 'a') + std::string(100, 'b') + std::string(100, 'c');

const StoreCase kStoreCases[] = {
    {"Empty", "", "", "", ""},
    {"Short", "3E8", "3E8", "3E8", "3E8"},
    {"Exactly4", "COM3", "COM3", "COM3", "COM3"},
    {"Five", "COM12", "COM1", "COM12", "COM12"},
    {"Exactly79", std::string(79, 'x'), "xxxx", std::string(79, 'x'), std::string(79, 'x')},
    {"Eighty", std::string(79, 'x') + "y", "xxxx", std::string(79, 'x'),
     std::string(79, 'x') + "y"},
    {"ThreeHundred", k300, "aaaa", std::string(79, 'a'), k300.substr(0, 255)},
};

INSTANTIATE_TEST_SUITE_P(Widths, BoundedTextTest, testing::ValuesIn(kStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedText, AssignReplacesTheWholeText) {
  BoundedText<4> t;
  t.Assign(Text("ABCD"));
  t.Assign(Text("x"));
  EXPECT_EQ(Str(t.Ref()), "x");
}

TEST(BoundedText, StoreTextWritesNothingBeyondTheMaximum) {
  char buffer[8] = "-------";
  EXPECT_EQ(StoreText(buffer, 3, Text("abcdef")), 3);
  EXPECT_STREQ(buffer, "abc----");
}

}  // namespace
