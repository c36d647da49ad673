#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sim/service/version_config.h"

namespace t6::service {

struct ServiceOptions {
  std::uint16_t port = 0;  // 0: any free one
  VersionConfig config;
  bool help = false;
  bool version = false;
};

// The command line without the program's name, the firmware file read. On nullopt `error` is
// one line for the user.
std::optional<ServiceOptions> ParseServiceOptions(std::span<const std::string> words, std::string& error);

const char* UsageText();

}  // namespace t6::service
