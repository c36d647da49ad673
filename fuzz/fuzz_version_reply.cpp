// libFuzzer target for what the version service and the maker's download page send back: both
// come over the network, and the page address found in the document is handed to a browser.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/panel_check.h"
#include "core/net/version_service.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// Every text member is decoded from its own part of the reply, and no JSON escape decodes to more
// bytes than it is written with.
void CheckReply(const t6::VersionReply& reply, const std::string& text) {
  for (const std::string* member :
       {&reply.status, &reply.description, &reply.urlPath, &reply.softwareVersion, &reply.checksum}) {
    if (member->size() > text.size()) Fail("a reply member longer than the reply", *member);
  }
}

void CheckPageAddress(const std::string& address) {
  if (address.empty()) return;
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) {
    Fail("a page address that is no http or https address", address);
  }
  if (address.find_first_of(std::string_view("<>\0", 3)) != std::string::npos) {
    Fail("a page address with a bracket or a zero byte", address);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<t6::VersionReply> reply = t6::ParseVersionReply(text)) CheckReply(*reply, text);
  CheckPageAddress(t6::PageAddressFromDocument(text));
  return 0;
}
