#include "sim/service/version_config.h"

#include <algorithm>

#include "sim/service/offer_addresses.h"
#include "sim/service/utf8.h"

namespace t6::service {

namespace {

constexpr std::size_t kMostVersionBytes = 32;
constexpr std::size_t kMostDescriptionBytes = 4096;

// A version becomes part of a download address, so it holds only what needs no escaping there.
bool IsVersion(const std::string& version) {
  return !version.empty() && version.size() <= kMostVersionBytes && std::ranges::all_of(version, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                  c == '-' || c == '_';
         });
}

// The page document marks the address with "<" and ">", so it must not hold them itself.
bool IsPageUrl(const std::string& url) {
  return std::ranges::all_of(url, [](char c) { return c > ' ' && c < '\x7F' && c != '<' && c != '>'; }) &&
         PageDocument(url).size() < kPageDocumentLimit;
}

}  // namespace

std::string ConfigProblem(const VersionConfig& config) {
  if (!IsVersion(config.firmwareVersion) || (config.panelVersion && !IsVersion(*config.panelVersion))) {
    return "a version is 1 to 32 letters, digits, dots, dashes or underscores";
  }
  if (config.description.size() > kMostDescriptionBytes || !IsUtf8(config.description)) {
    return "the description is UTF-8 text of at most 4096 bytes";
  }
  if (!IsPageUrl(config.pageUrl)) return "the page address is at most 1004 visible ASCII characters without < or >";
  return {};
}

}  // namespace t6::service
