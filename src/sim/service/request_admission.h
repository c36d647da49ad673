#pragma once

#include <string_view>

#include "sim/service/http_message.h"

namespace t6::service {

// The request line and headers of `head` as they came, in their order and spelling, the
// header values without the blanks around them. cpp-httplib has taken the head already, so it
// is known to be well formed.
Request RecordedRequest(std::string_view head);

// The status that refuses `request` before its body is read, or 0 to serve it. A body must come
// with one Content-Length of 1 MiB at most: a chunked one is refused, as the length of what is
// coming is unknown.
int Refusal(const Request& request);

}  // namespace t6::service
