/*
 * Maps a button place to the effect field in the card's current table.
 */
#include "core/card/effect_places.h"

#include <algorithm>

namespace t6 {

const FieldInfo& EffectPlaceField(const CardState& state, int place) {
  // Places outside 1..kEffectPlaces clamp to the nearest end: 0 gives place 1, and 7 gives place
  // 4.
  return state.table->EffectButtons()[static_cast<std::size_t>(std::clamp(place, 1, kEffectPlaces) - 1)];
}

}  // namespace t6
