/*
 * Helpers for headers and for plain-text responses. Lower folds only A to Z, so bytes outside
 * ASCII letters compare exactly.
 */
#include "sim/service/http_message.h"

#include <algorithm>
#include <utility>

namespace t6::service {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Strings of different length are never equal.
  return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

std::optional<std::string_view> FindHeader(const std::vector<Header>& headers, std::string_view name) {
  const auto found =
      std::ranges::find_if(headers, [name](const Header& header) { return EqualsIgnoringCase(header.name, name); });
  if (found == headers.end()) return std::nullopt;
  // The view points into `headers`; it lives only as long as that header's string.
  return found->value;
}

Response TextResponse(int status, std::string text) {
  Response response;
  response.status = status;
  response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
  // The newline is appended, so "Not Found" becomes "Not Found\n".
  response.body = std::move(text) + "\n";
  return response;
}

}  // namespace t6::service
