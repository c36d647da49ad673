#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/record_text.h"

namespace t6::ctl {

// A saved profile: one JSON object of FIELD: VALUE members (names or aliases, any subset), with
// "model" and "firmware" beside them for reference only.
std::optional<std::vector<Assignment>> ParseProfile(std::string_view text, std::string& error);
std::string ProfileText(const std::vector<FieldValue>& values, const std::string& model, const std::string& firmware,
                        bool english);

// The profile's text from PATH, or from standard input for "-"; bounded, as no profile is large.
bool ReadProfileSource(const std::string& path, std::string& text, std::string& error);

}  // namespace t6::ctl
