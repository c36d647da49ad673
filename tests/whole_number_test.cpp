/*
 * Checks the text-to-integer parsers: ParseNumber takes decimal or 0x/0X hex within inclusive
 * bounds, ParseByte refuses values above one byte, and ParseDecimal takes decimal only.
 */
#include <gtest/gtest.h>

#include "core/base/whole_number.h"

namespace t6 {
namespace {

TEST(WholeNumber, DecimalOrHexWithinItsBoundsAndNothingElse) {
  // Leading zeros keep a number decimal, so "010" is 10. Signs, spaces, a bare "0x", empty text
  // and trailing junk are all refused.
  const std::pair<const char*, std::optional<std::uint32_t>> numbers[] = {
      {"0", 0},         {"255", 255},          {"0x0", 0},          {"0XfF", 255},       {"0x10", 16},
      {"010", 10},      {"256", std::nullopt}, {"0x100", std::nullopt}, {"", std::nullopt}, {"0x", std::nullopt},
      {"-1", std::nullopt}, {"+1", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1x", std::nullopt},
      {"0x-1", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, number] : numbers) EXPECT_EQ(ParseNumber(text, 0, 255), number) << text;
  // The upper bound is inclusive up to the full 32-bit range, and one past it gives nullopt rather
  // than wrapping.
  EXPECT_EQ(ParseNumber("4294967295", 0, 0xFFFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(ParseNumber("4294967296", 0, 0xFFFFFFFF), std::nullopt) << "past 32 bits";
  EXPECT_EQ(ParseNumber("1", 2, 9), std::nullopt) << "below the least";
  EXPECT_EQ(ParseByte("0x82"), 0x82);
  EXPECT_EQ(ParseByte("0x182"), std::nullopt);
}

TEST(WholeNumber, DecimalTakesNoHex) {
  EXPECT_EQ(ParseDecimal("86400", 1, 86400), 86400u);
  EXPECT_EQ(ParseDecimal("0x10", 1, 86400), std::nullopt);
  // With a least value of 1, zero is refused.
  EXPECT_EQ(ParseDecimal("0", 1, 86400), std::nullopt);
}

}  // namespace
}  // namespace t6
