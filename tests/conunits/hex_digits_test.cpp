// Four-digit hexadecimal numbers.
#include "conunits/hex_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HexCase {
  uint16_t value;
  const char* digits;
};

class HexDigitsTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexDigitsTest, FourUpperCaseDigits) {
  uint8_t out[5] = "....";
  HexDigits(GetParam().value, out);
  EXPECT_STREQ(reinterpret_cast<const char*>(out), GetParam().digits);
}

const HexCase kHexCases[] = {{0x0000, "0000"}, {0x03E8, "03E8"}, {0xABCD, "ABCD"}, {0xFFFF, "FFFF"},
                             {0x1000, "1000"}, {0x000F, "000F"}, {0x0A0B, "0A0B"}};

INSTANTIATE_TEST_SUITE_P(Values, HexDigitsTest, testing::ValuesIn(kHexCases),
                         [](const auto& info) { return std::string(info.param.digits); });

}  // namespace
