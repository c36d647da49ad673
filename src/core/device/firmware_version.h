#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace t6 {

// The card's firmware version text read as a number: "1.0.4" gives 104. Only a text that leaves
// exactly three decimal digits once its dots are removed gives a number.
std::optional<int> FirmwareVersionNumber(std::string_view text);

// The version a number stands for, as the card writes it: 104 gives "1.0.4"; a number of other
// than three digits is its digits alone.
std::string FirmwareVersionText(int number);

}  // namespace t6
