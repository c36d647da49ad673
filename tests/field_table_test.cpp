// A model of card is its field table: a second model with fields of its own is one more table,
// and the Card's state reaches its values through whichever table the card has.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/card/card_state.h"
#include "core/model/field_table.h"

namespace t6::test {
namespace {

// A made-up sibling of the t6: a settings record of three bytes, the last of which only its
// firmware above 1.0.2 knows, and an effects record with one button.
constexpr FieldInfo kSettings[] = {
    {"gain", 0, 0, 5, -1, "input-gain", "input gain", RecordKind::kAdvanced, "增益", "Gain", ControlKind::kSlider, 0},
    {"mute", 1, 0, 1, -2, "mute", "muted", RecordKind::kAdvanced, "静音", "Mute", ControlKind::kSwitch, 0},
    {"echo", 2, 0, 3, -3, "echo", "echo depth", RecordKind::kAdvanced, "回声", "Echo", ControlKind::kSlider, 102},
};
constexpr FieldInfo kEffects[] = {
    {"fxVol", 0, 0, 9, -1, "effects-volume", "effect volume", RecordKind::kTexiao, "特效音量", "Level", ControlKind::kSlider, 0},
    {"fx", 1, 1, 8, -2, "effect", "effect on the button", RecordKind::kTexiao, "特效设置", "Effect", ControlKind::kEffect, 0},
};
constexpr RecordKind kRecords[] = {RecordKind::kAdvanced, RecordKind::kTexiao};
constexpr FieldTable kSibling{kRecords, {std::span<const FieldInfo>{}, kSettings, kEffects}, std::span(kEffects).subspan(1)};

TEST(FieldTable, ASecondModelIsATableOfItsOwn) {
  EXPECT_EQ(kSibling.Find("echo"), &kSettings[2]);
  EXPECT_EQ(kSibling.Find("input-gain"), &kSettings[0]) << "by its alias";
  EXPECT_EQ(kSibling.Find("micVol"), nullptr) << "the t6's fields are not its own";
  EXPECT_EQ(DefaultTable().Find("echo"), nullptr);
  EXPECT_TRUE(kSibling.InRecord(RecordKind::kReverb).empty());
  ASSERT_EQ(kSibling.EffectButtons().size(), 1u);
  EXPECT_EQ(&kSibling.EffectButtons()[0], &kEffects[1]);

  EXPECT_EQ(kSibling.KnownLength(RecordKind::kAdvanced, 102), 2u) << "echo needs firmware above 1.0.2";
  EXPECT_EQ(kSibling.KnownLength(RecordKind::kAdvanced, 103), 3u);
  EXPECT_EQ(kSibling.KnownLength(RecordKind::kAdvanced, std::nullopt), 2u) << "a version that does not read is old";

  const std::array<std::uint8_t, 3> bad{6, 2, 4};
  EXPECT_EQ(kSibling.Validate(RecordKind::kAdvanced, bad, -99), -1) << "the first check in code order";
  const std::array<std::uint8_t, 3> badMute{1, 2, 4};
  EXPECT_EQ(kSibling.Validate(RecordKind::kAdvanced, badMute, -99), -2);
  EXPECT_EQ(kSibling.Validate(RecordKind::kAdvanced, std::span(badMute).first(1), -99), 0)
      << "a byte the record does not reach is not looked at";
  const std::array<std::uint8_t, 3> badEcho{1, 0, 4};
  EXPECT_EQ(kSibling.Validate(RecordKind::kAdvanced, badEcho, -99), -3);
  EXPECT_EQ(kSibling.Validate(RecordKind::kAdvanced, badEcho, -2), 0) << "echo's check is below the lowest asked for";
}

TEST(FieldTable, TheCardsStateListsTheFieldsOfItsCardsTable) {
  CardState state;
  state.table = &kSibling;
  state.received = {false, true, true};
  state.firmwareNumber = 102;
  state.records.Bytes(RecordKind::kAdvanced)[0] = 3;
  std::vector<const FieldInfo*> expected = {&kSettings[0], &kSettings[1], &kEffects[0], &kEffects[1]};
  EXPECT_EQ(state.ReportedFields(), expected) << "echo is not known to firmware 1.0.2";
  EXPECT_EQ(state.records.ValueOf(*kSibling.Find("gain")), 3);
}

// The t6's own facts that the fronts read from its table: the settings record's length by
// firmware, which the card's protocol depends on, and which field each effect button sets.
TEST(FieldTable, TheVentraT6sTable) {
  const FieldTable& t6 = DefaultTable();
  EXPECT_EQ(t6.KnownLength(RecordKind::kAdvanced, 103), 18u);
  EXPECT_EQ(t6.KnownLength(RecordKind::kAdvanced, 104), sizeof(AdvancedParams));
  EXPECT_EQ(t6.KnownLength(RecordKind::kTexiao, std::nullopt), sizeof(TexiaoParams));
  const char* buttons[] = {"texiaoIdx[0]", "texiaoIdx[1]", "texiaoIdx[2]", "texiaoIdx[3]"};
  ASSERT_EQ(t6.EffectButtons().size(), std::size(buttons));
  for (std::size_t k = 0; k < std::size(buttons); ++k) EXPECT_EQ(&t6.EffectButtons()[k], t6.Find(buttons[k])) << k;
}

}  // namespace
}  // namespace t6::test
