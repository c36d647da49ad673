#pragma once

#include <string>

namespace t6 {

// A message that goes on after a colon starts in lower case: "Cannot connect" becomes "cannot
// connect"; an abbreviation ("HID devices", "SSL") keeps its capitals.
inline std::string LowerFirst(std::string text) {
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (!text.empty() && upper(text[0]) && (text.size() < 2 || !upper(text[1]))) text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace t6
