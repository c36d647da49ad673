#pragma once

#include <string_view>

namespace t6::service {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. Text that goes
// into a JSON answer must be, or the answer would not be JSON.
bool IsUtf8(std::string_view text);

}  // namespace t6::service
