#pragma once

#include <string_view>

namespace t6 {

// Whether an absolute address names its host: "http:///etc/passwd", "http://:80/" and
// "http://user@/" do not. libcurl and browsers would otherwise take a path part for the host.
bool NamesAHost(std::string_view url);

}  // namespace t6
