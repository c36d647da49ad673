#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace t6::cardsim {

// The report descriptor of the card's HID interface: vendor-defined (usage page 0xFF00), one input
// and one output report of bytes, without report ids. The lengths count the report id byte as the
// card's protocol does (2 to 128), so the reports themselves are one byte shorter.
std::vector<std::uint8_t> CardReportDescriptor(std::size_t inputLength, std::size_t outputLength);

}  // namespace t6::cardsim
