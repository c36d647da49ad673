#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace t6::service {

// What a client asks with {"method":"checkVersion","parameters":{...}}.
struct CheckRequest {
  std::string hardwareVersion;
  std::string softwareVersion;
  std::string type;
};

// The request in a form body "json={...}", its value raw JSON as the maker's clients send it,
// not URL-encoded. nullopt with `problem`, a short text for the client, when it is none.
std::optional<CheckRequest> ParseCheckRequest(std::string_view body, std::string& problem);

}  // namespace t6::service
