#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace t6::remote {

// 128 random bits from the kernel as 32 lower-case hex digits; nothing when the kernel gives none.
std::optional<std::string> MakeToken();

// Whether `given` is `token`, in a time that does not depend on where they first differ.
bool SameToken(std::string_view given, std::string_view token);

}  // namespace t6::remote
