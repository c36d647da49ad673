#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/text/record_text.h"

namespace t6::ctl {

// A saved profile's members as apply's assignments, each under the name the profile gave it.
std::optional<std::vector<Assignment>> ParseProfile(std::string_view text, std::string& error);

// The profiles' folder, or why there is none.
bool ProfileFolderOrError(std::string& folder, std::string& error);

// profiles: the NAMEs in the folder, one a line or one JSON array; the exit status.
int PrintProfiles(bool json);

}  // namespace t6::ctl
