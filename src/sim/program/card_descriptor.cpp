#include "sim/program/card_descriptor.h"

namespace t6::cardsim {

std::vector<std::uint8_t> CardReportDescriptor(std::size_t inputLength, std::size_t outputLength) {
  return {
      0x06, 0x00, 0xFF,                                   // Usage Page (vendor-defined 0xFF00)
      0x09, 0x01,                                         // Usage (1)
      0xA1, 0x01,                                         // Collection (Application)
      0x15, 0x00,                                         //   Logical Minimum (0)
      0x26, 0xFF, 0x00,                                   //   Logical Maximum (255)
      0x75, 0x08,                                         //   Report Size (8 bits)
      0x95, static_cast<std::uint8_t>(inputLength - 1),   //   Report Count
      0x09, 0x01,                                         //   Usage (1)
      0x81, 0x02,                                         //   Input (Data, Variable, Absolute)
      0x95, static_cast<std::uint8_t>(outputLength - 1),  //   Report Count
      0x09, 0x01,                                         //   Usage (1)
      0x91, 0x02,                                         //   Output (Data, Variable, Absolute)
      0xC0,                                               // End Collection
  };
}

}  // namespace t6::cardsim
