#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace t6 {

// The longest report of one direction, 0 when the device has none.
struct ReportSize {
  std::size_t withId = 0;  // with the report id byte, which the card's protocol always counts
  std::size_t data = 0;    // the report's data alone
};

struct ReportLayout {
  ReportSize input;
  ReportSize output;
  ReportSize feature;
  bool numbered = false;  // the device declares report ids
};

struct DescriptorParse {
  bool ok = false;
  std::string error;  // when not ok: what is wrong and at which byte
  ReportLayout layout;
};

// Reads a HID report descriptor as the device sends it. Long items are skipped; any item that
// runs past the end, an unbalanced Pop, a report id outside 1..255 and a report longer than
// hidraw can ever hand over (16384 bytes) make it malformed.
DescriptorParse ParseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace t6
