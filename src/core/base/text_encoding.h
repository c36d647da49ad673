#pragma once

#include <string>
#include <string_view>

namespace t6 {

// The card's texts are GBK. Bytes that are no GBK character come out as U+FFFD, so a damaged
// text still shows, and never stops the rest of it from converting.
std::string GbkToUtf8(std::string_view gbk);

// A request body in the card's encoding made UTF-8 before it is sent; as a zero-terminated text
// it ends at its first zero byte.
void AnsiToUtf8(std::string& text);

}  // namespace t6
