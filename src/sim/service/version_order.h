#pragma once

#include <string_view>

namespace t6::service {

// Whether `reported` comes before `offered`, part by part between the dots: digits as numbers,
// anything else as text; a missing part counts as "0", so "1.0" comes before "1.0.5".
bool IsOlderVersion(std::string_view reported, std::string_view offered);

}  // namespace t6::service
