#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace t6::cardsim {

// Writes `image` to `path`, replacing a regular file whole; anything else there (a device node,
// a FIFO, a directory) is left as it is. An error for the log, or empty.
std::string WriteImageFile(const std::string& path, std::span<const std::uint8_t> image);

}  // namespace t6::cardsim
