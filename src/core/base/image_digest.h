#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace t6 {

// The image's SHA-256 as 64 lower-case hexadecimal digits, as sha256sum writes it.
std::string ImageSha256(std::span<const std::uint8_t> image);

}  // namespace t6
