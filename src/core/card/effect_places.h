#pragma once

#include "core/card/card_state.h"

namespace t6 {

// The card's four effect buttons: left, top, right and bottom, places 1 to 4.
inline constexpr int kEffectPlaces = 4;

// The field of the effect the card's button at `place` (1 to kEffectPlaces) carries, in the
// table of the card `state` is of: every front that shows or plays a button's effect reads it
// here. The window's button k is place k + 1.
const FieldInfo& EffectPlaceField(const CardState& state, int place);

}  // namespace t6
