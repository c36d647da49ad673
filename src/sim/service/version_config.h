#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/service/misbehaviour.h"

namespace t6::service {

// The panel takes a page document of this length or more for no document at all.
inline constexpr std::size_t kPageDocumentLimit = 1024;

struct VersionConfig {
  // The image offered for type "t6-release"; none: no offer.
  std::optional<std::vector<std::uint8_t>> firmware;
  std::string firmwareVersion = "1.0.5";
  std::string description = "Fixes and improvements";
  // The image is offered only to a card that reports an older version, unless this is set.
  bool alwaysOffer = false;
  // The version offered for type "panel-t6-release"; none: no offer.
  std::optional<std::string> panelVersion;
  // The download page the panel offer names; empty: none, and the panel uses its own.
  std::string pageUrl;
  std::vector<Misbehaviour> misbehaviours;
};

// Why `config` cannot be served, in one line; empty when it can.
std::string ConfigProblem(const VersionConfig& config);

}  // namespace t6::service
