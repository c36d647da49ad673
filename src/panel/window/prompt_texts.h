#pragma once

#include <string>
#include <string_view>

namespace t6::panel {

// The question before a firmware write: what the new firmware mends, the card's version and the
// offered one. All texts UTF-8.
std::string UpgradePromptText(std::string_view description, std::string_view currentVersion,
                              std::string_view offeredVersion);

// The announcement of a newer panel release.
std::string PanelReleasePromptText(std::string_view softwareVersion, std::string_view makerSiteHost);

}  // namespace t6::panel
