#pragma once

#include <QString>

#include <array>
#include <string_view>

namespace t6::panel {

inline constexpr int kEffectCount = 36;
inline constexpr int kEffectPositionCount = 4;

// The host effects stored on the card; effect number n (1..36, as the card counts them) is entry
// n - 1. UTF-8, and the source texts of their translations.
extern const std::array<std::string_view, kEffectCount> kEffectNames;

// The four effect buttons in the order of the card's effect record: left, top, right, bottom.
extern const std::array<std::string_view, kEffectPositionCount> kEffectPositions;

// One of the texts above in the window's language.
QString TranslatedEffectText(std::string_view source);

// The shown name of effect number 1..36; empty for any other number, since the card may send any byte.
QString EffectName(int number);

}  // namespace t6::panel
