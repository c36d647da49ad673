#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cli/parse_result.h"
#include "sim/service/version_config.h"

namespace t6::service {

struct ServiceOptions {
  std::uint16_t port = 0;  // 0: any free one
  VersionConfig config;
};

// The command line without the program's name, the firmware file read into `options`; answers
// --help and --version.
cli::ParseResult ParseServiceOptions(std::span<const std::string> words, ServiceOptions& options);

}  // namespace t6::service
