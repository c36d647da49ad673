#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace t6::service {

inline constexpr std::string_view kCheckPath = "/admin/appios";

std::string FirmwarePath(std::string_view version);
std::string PagePath(std::string_view version);
// "http://127.0.0.1:PORT" and `path`.
std::string LocalUrl(std::uint16_t port, std::string_view path);

// The small document the panel offer points at: it holds the download page's address between
// "<" and ">".
std::string PageDocument(std::string_view pageUrl);

}  // namespace t6::service
