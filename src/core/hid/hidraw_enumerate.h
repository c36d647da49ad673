#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/hid/hidraw_search.h"

namespace t6 {

struct HidIds {
  std::uint32_t vendor = 0;
  std::uint32_t product = 0;
};

// Reads the "hid" device's HID_ID property, "BBBB:VVVVVVVV:PPPPPPPP" in hexadecimal.
std::optional<HidIds> ParseHidId(std::string_view hidId);

struct HidrawList {
  bool ok = false;
  std::string error;
  std::vector<HidrawCandidate> candidates;
};

// Every hidraw node with its HID ids, in udev's enumeration order.
HidrawList ListHidrawNodes();

}  // namespace t6
