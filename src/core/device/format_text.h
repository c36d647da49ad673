#pragma once

#include <cstdio>
#include <string>

namespace t6 {

// A message with one number in it, as printf formats it; the formats are the program's own.
template <typename Number>
std::string FormatText(const char* format, Number value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace t6
