#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cli/parse_result.h"

namespace t6::remote {

struct RemoteOptions {
  std::string address = "127.0.0.1";  // an IPv4 address to listen on
  std::uint16_t port = 0;             // 0: any free one
};

// The command line without the program's name, read into `options`; answers --help and --version.
cli::ParseResult ParseRemoteOptions(std::span<const std::string> words, RemoteOptions& options);

}  // namespace t6::remote
