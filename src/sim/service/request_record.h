#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace t6::service {

struct Header {
  std::string name;
  std::string value;

  bool operator==(const Header&) const = default;
};

// A request as the service took it in, for the tests to look at.
struct Request {
  std::string method;
  std::string target;
  std::vector<Header> headers;  // by name, not in the order sent
  std::string body;
  std::uint16_t localPort = 0;  // the service's own, so that an answer can name its own address
};

// The value of the first header called `name`, whatever the case of its letters.
inline std::optional<std::string_view> FindHeader(const std::vector<Header>& headers, std::string_view name) {
  const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  const auto same = [&](char a, char b) { return lower(a) == lower(b); };
  for (const Header& header : headers) {
    if (std::ranges::equal(header.name, name, same)) return header.value;
  }
  return std::nullopt;
}

}  // namespace t6::service
