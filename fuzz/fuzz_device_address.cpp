// libFuzzer target for the "unix:PATH?in=N&out=N" device address: it comes from the command line
// and decides the socket path and the report lengths every buffer on that link is sized by.

#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/hid/device_address.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view address) {
  std::fprintf(stderr, "device address \"%.*s\": %s\n", static_cast<int>(address.size()), address.data(), what);
  std::abort();
}

bool LengthFits(std::size_t length) { return length >= 2 && length <= 128; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string address = "unix:" + std::string(reinterpret_cast<const char*>(data), size);
  if (t6::KindOf(address) != t6::AddressKind::kUnix) Fail("not taken for a unix: address", address);
  const t6::UnixAddressParse parse = t6::ParseUnixAddress(address);
  if (!parse.ok) {
    if (parse.error.empty()) Fail("refused without a reason", address);
    return 0;
  }
  if (!parse.error.empty()) Fail("accepted with an error", address);
  const t6::UnixAddress& parsed = parse.address;
  if (!LengthFits(parsed.lengths.input) || !LengthFits(parsed.lengths.output)) Fail("a length outside 2..128", address);
  // The path has to reach bind() and connect() whole: no zero byte, room for the terminating one.
  const std::string_view path = parsed.path;
  if (path.empty() || path.find('\0') != std::string_view::npos || path.size() >= sizeof(sockaddr_un::sun_path)) {
    Fail("a path no socket can have", address);
  }
  if (std::string_view(address).substr(5, path.size()) != path || path.find('?') != std::string_view::npos) {
    Fail("a path that is not the text before the query", address);
  }
  return 0;
}
