#pragma once

#include <cstddef>
#include <string_view>

#include "sim/service/http_message.h"

namespace t6::service {

// What one request may take at most, so that no client can take the server's memory.
inline constexpr std::size_t kMaxHeadBytes = 16 * 1024;
inline constexpr std::size_t kMaxHeaderCount = 64;
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

struct RequestHead {
  enum class State { kIncomplete, kComplete, kRefused };

  State state = State::kIncomplete;
  Request request;             // when complete: all but the body
  std::size_t headLength = 0;  // up to and with the blank line
  std::size_t bodyLength = 0;
  int refusal = 0;  // when refused: the status to answer with, before closing
};

// The request line and headers at the front of `received`. A body must come with
// Content-Length: a chunked one is refused, as the length of what is coming is unknown.
RequestHead ParseHead(std::string_view received);

// Whether the connection stays open for another request after the answer to `request`.
bool KeepsAlive(const Request& request);

// Whether the client waits for "100 Continue" before it sends the body.
bool ExpectsContinue(const Request& request);

}  // namespace t6::service
