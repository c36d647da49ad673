#pragma once

#include <cstddef>

namespace t6 {

// The most a firmware image may hold: the card's program area. Every image, whoever offers or
// hands it (the version service, a file, a bus call), is held to this one bound.
inline constexpr std::size_t kMaxImageBytes = 98304;

// An image of this many bytes may be written: one byte at least, and no more than the bound.
constexpr bool ImageSizeFits(std::size_t size) { return size != 0 && size <= kMaxImageBytes; }

}  // namespace t6
