#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace t6::cardsim {

// Writes `image` to `path`, replacing what was there; an error for the log, or empty.
std::string WriteImageFile(const std::string& path, std::span<const std::uint8_t> image);

}  // namespace t6::cardsim
