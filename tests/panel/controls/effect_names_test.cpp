/*
 * Checks that EffectName gives a name for each card effect number from 1 to 36, testing both ends
 * and one middle entry, and an empty string for 0, 37, -1 and 255.
 */
#include <gtest/gtest.h>

#include <QString>

#include "panel/controls/effect_names.h"

namespace t6::panel {
namespace {

struct NameCase {
  int number;
  const char* name;
};

class EffectNameOf : public testing::TestWithParam<NameCase> {};

TEST_P(EffectNameOf, NumbersOneToThirtySixAndNothingElse) {
  // The expected names are UTF-8 source text, converted with fromUtf8 before comparing.
  EXPECT_EQ(EffectName(GetParam().number), QString::fromUtf8(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Numbers, EffectNameOf,
                         testing::Values(NameCase{1, "么么哒"}, NameCase{27, "Duang"}, NameCase{36, "甩葱歌"},
                                         NameCase{0, ""}, NameCase{37, ""}, NameCase{-1, ""}, NameCase{255, ""}));

}  // namespace
}  // namespace t6::panel
