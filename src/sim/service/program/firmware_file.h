#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace t6::service {

// Room for images past the card's own limit, so that a client's refusal of them can be tried.
inline constexpr std::size_t kMostFirmwareBytes = 1024 * 1024;

// The whole file, 1 byte to kMostFirmwareBytes; nullopt with `error`, one line, otherwise.
std::optional<std::vector<std::uint8_t>> ReadFirmwareFile(const std::string& path, std::string& error);

}  // namespace t6::service
