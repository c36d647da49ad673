#pragma once

#include <string>
#include <string_view>

namespace t6 {

// The card's texts are GBK. Bytes that are no GBK character come out as U+FFFD, so a damaged
// text still shows, and never stops the rest of it from converting.
std::string GbkToUtf8(std::string_view gbk);

}  // namespace t6
