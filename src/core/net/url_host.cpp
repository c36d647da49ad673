/*
 * NamesAHost takes the authority after "://", drops any user part up to the last '@', and cuts the
 * port after the last ':' unless a ']' marks an IPv6 literal.
 */
#include "core/net/url_host.h"

namespace t6 {

bool NamesAHost(std::string_view url) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos) return false;
  std::string_view authority = url.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of("/\\?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) authority = authority.substr(0, colon);
  return !authority.empty();
}

}  // namespace t6
