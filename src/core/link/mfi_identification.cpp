#include <algorithm>

#include "core/link/mfi.h"

namespace t6 {

namespace {

// Walks the parameter lengths; true when they add up exactly to the area. A parameter too short
// to hold its own header would never end the walk, so it makes the area malformed.
bool ParameterLengthsAddUp(std::span<const std::uint8_t> area) {
  std::size_t remaining = area.size();
  std::size_t at = 0;
  while (remaining > 0) {
    if (remaining < 2) return false;
    const std::size_t length = ReadBigEndian16(area, at);
    if (length > remaining || length < kParameterHeaderLength) return false;
    at += length;
    remaining -= length;
  }
  return true;
}

}  // namespace

void mfi::ParseIdentification(std::span<const std::uint8_t> parameters) {
  const auto area = parameters.first(std::min(parameters.size(), kIdentificationAreaSize));
  if (!ParameterLengthsAddUp(area)) return;

  for (std::size_t at = 0; at < area.size();) {
    const std::size_t length = ReadBigEndian16(area, at);
    const std::size_t id = ReadBigEndian16(area, at + 2);
    const auto data = area.subspan(at + kParameterHeaderLength, length - kParameterHeaderLength);
    at += length;
    if (id >= CardIdentity::kCount) continue;
    // A text counts only when the card terminated it; otherwise the previous one stays.
    if (data.empty()) {
      identity_.texts[id].clear();
    } else if (data.back() == 0) {
      const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
      identity_.texts[id].assign(data.begin(), end);
    }
  }
  Notify(EV_IDENTIFIED, 1);
}

}  // namespace t6
