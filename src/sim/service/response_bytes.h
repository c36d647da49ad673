#pragma once

#include <optional>
#include <string>

#include "sim/service/http_message.h"

namespace t6::service {

// The whole of `response` as it goes on the wire: the status line, its headers in their order,
// then Content-Encoding (for gzip), Content-Length and, unless `keepOpen`, Connection: close.
// nullopt when the body could not be compressed.
std::optional<std::string> ResponseBytes(const Response& response, bool keepOpen);

// A plain-text answer of the server's own, such as a refusal.
Response TextResponse(int status, std::string text);

}  // namespace t6::service
