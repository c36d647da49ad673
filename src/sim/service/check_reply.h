#pragma once

#include <cstdint>
#include <string>

#include "sim/service/check_request.h"
#include "sim/service/version_config.h"

namespace t6::service {

// The JSON answers to a check, as UTF-8 text with the members the maker's service sends. The
// check faults of `config` (wrong-checksum and the members of a wrong type) are applied.

// For type "t6-release" when `config` has an image.
std::string FirmwareOffer(const VersionConfig& config, const CheckRequest& request, std::uint16_t port);
// For type "panel-t6-release" when `config` has a panel version.
std::string PanelOffer(const VersionConfig& config, std::uint16_t port);
std::string NoOffer();

}  // namespace t6::service
