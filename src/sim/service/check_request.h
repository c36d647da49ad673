#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace t6::service {

// What a client asks with {"method":"checkVersion","parameters":{...}}.
struct CheckRequest {
  std::string hardwareVersion;
  std::string softwareVersion;
  std::string type;
};

struct FormField {
  std::string name;
  std::string value;
};

// A form body's fields (application/x-www-form-urlencoded) in their order, each name and value
// decoded as form decoders do: fields end at '&' (an empty one is none), the name at the first
// '=', '+' reads as a space and %XX as the byte XX.
std::vector<FormField> FormFields(std::string_view body);

// The request in a form body of the one field "json={...}", read as a form decoder reads it:
// the maker's clients send the JSON as it is, which decodes to itself when its texts hold no
// '%', '+' or '&'. nullopt with `problem`, a short text for the client, when it is none.
std::optional<CheckRequest> ParseCheckRequest(std::string_view body, std::string& problem);

}  // namespace t6::service
