#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace t6::service {

// `data` as one gzip member (RFC 1952), as Content-Encoding: gzip wants it; nullopt when zlib
// fails, which only running out of memory makes it do.
std::optional<std::string> Gzip(std::string_view data);

}  // namespace t6::service
