// How users name a field and its values: by the card's name on the card's scale, by the alias or
// the English window's caption on the window's, and a caption several fields share names none.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/model/field_names.h"

namespace t6::test {
namespace {

constexpr std::string_view kModes[] = {"a", "b", "c"};
constexpr std::string_view kModeCaptions[] = {"Alpha", "Beta Two"};

// A made-up table: a field the window shows four below the card's number, two fields under one
// caption, and a choice whose values the window calls otherwise.
constexpr FieldInfo kSettings[] = {
    {"shiftByte", 0, 0, 8, -1, "shift", "shift", RecordKind::kAdvanced, "移", "Key Shift", ControlKind::kSlider, 0, {}, -4},
    {"gainA", 1, 0, 9, -2, "gain-a", "gain a", RecordKind::kAdvanced, "甲", "Level", ControlKind::kSlider, 0},
    {"gainB", 2, 0, 9, -3, "gain-b", "gain b", RecordKind::kAdvanced, "乙", "Level", ControlKind::kSlider, 0},
    {"mode", 3, 0, 2, -4, "mode-alias", "mode", RecordKind::kAdvanced, "式", "Mode", ControlKind::kChoice, 0, kModes,
     0, {}, kModeCaptions},
    {"mute", 4, 0, 1, -5, "muted", "muted", RecordKind::kAdvanced, "静", "Mute", ControlKind::kSwitch, 0},
};
constexpr RecordKind kRecords[] = {RecordKind::kAdvanced};
constexpr FieldTable kTable{kRecords, {std::span<const FieldInfo>{}, kSettings, std::span<const FieldInfo>{}}, {}};

struct ValueCase {
  const char* name;
  const char* text;
  std::optional<int> cardValue;
};

const ValueCase kValueCases[] = {
    {"shiftByte", "2", 2},       {"shiftByte", "+2", 2},   {"shiftByte", "-1", std::nullopt},
    {"shift", "2", 6},           {"shift", "+2", 6},       {"shift", "-4", 0},
    {"shift", "5", std::nullopt}, {"key-shift", "-1", 3},  {"shift", "+-1", std::nullopt},
    {"gainA", "99999999999999999999", std::nullopt},       {"gainA", "", std::nullopt},
    {"mode", "B", 1},            {"mode", "beta-two", 1},  {"mode-alias", "Alpha", 0},
    {"mode", "beta two", std::nullopt},                    {"muted", "yes", 1},
    {"mute", "OFF", 0},          {"mode", "on", std::nullopt},
};

TEST(FieldNames, AValueIsReadOnTheScaleOfTheNameItIsGivenBy) {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.text);
    std::string error;
    const std::optional<NamedField> named = NameField(kTable, c.name, error);
    ASSERT_TRUE(named) << error;
    const std::optional<std::uint8_t> value = CardValueOf(*named, c.text);
    EXPECT_EQ(value ? std::optional<int>(*value) : std::nullopt, c.cardValue);
  }
}

TEST(FieldNames, ACaptionNamesItsFieldUnlessSeveralShareIt) {
  std::string error;
  const auto shift = NameField(kTable, "key-shift", error);
  ASSERT_TRUE(shift) << error;
  EXPECT_EQ(shift->field, &kSettings[0]);
  EXPECT_TRUE(shift->windowScale);
  EXPECT_FALSE(NameField(kTable, "Key Shift", error)) << "typed as a name: lower-case, hyphens";

  EXPECT_FALSE(NameField(kTable, "level", error));
  EXPECT_EQ(error, "'level' is the window's caption of several fields: gain-a or gain-b; name one of them");
  EXPECT_FALSE(NameField(kTable, "volume", error));
  EXPECT_EQ(error, "unknown field 'volume' (t6ctl fields lists them)");
}

TEST(FieldNames, ARefusalSaysTheRangeOnTheNamesScale) {
  const NamedField byCard{&kSettings[0], false};
  const NamedField byAlias{&kSettings[0], true};
  EXPECT_EQ(TakesText(byAlias), "the range is -4..+4");
  EXPECT_EQ(TakesText(byCard), "the range is 0..8; as the window reads it, shift is -4..+4");
  EXPECT_EQ(TakesText({&kSettings[3], true}), "the range is 0..2, or a, b, c");
  EXPECT_EQ(byAlias.Shown(3), -1);
}

}  // namespace
}  // namespace t6::test
