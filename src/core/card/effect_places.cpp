#include "core/card/effect_places.h"

#include <algorithm>

namespace t6 {

// The effect record starts with its volume; the four places follow in order.
const FieldInfo& EffectPlaceField(int place) {
  return RecordFields(RecordKind::kTexiao)[static_cast<std::size_t>(std::clamp(place, 1, kEffectPlaces))];
}

}  // namespace t6
