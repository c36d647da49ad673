#include <gtest/gtest.h>

#include "core/base/text_encoding.h"

namespace t6 {
namespace {

TEST(GbkToUtf8, ConvertsAndReplacesWhatIsNoCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Ventra t6", "Ventra t6"},
      {"\xC9\xF9\xBF\xA8", "声卡"},
      {"\xC9\xF9\xFF\xBF\xA8", "声\xEF\xBF\xBD卡"},
      {"ab\xC9", "ab\xEF\xBF\xBD"},  // cut in the middle of a character
  };
  for (const auto& [gbk, utf8] : cases) EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

}  // namespace
}  // namespace t6
