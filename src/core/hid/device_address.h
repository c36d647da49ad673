#pragma once

#include <string>
#include <string_view>

#include "core/hid/hid_device.h"

namespace t6 {

enum class AddressKind {
  kHidrawSearch,  // empty: search every hidraw node for the card's vendor and product
  kHidrawNode,    // "/dev/hidrawN"
  kUnix,          // "unix:PATH[?in=N&out=N]"
  kBad,
};

AddressKind KindOf(std::string_view address);
// For the user, when KindOf says kBad.
std::string BadAddressMessage(std::string_view address);

struct UnixAddress {
  std::string path;
  ReportLengths lengths{65, 65};
};

struct UnixAddressParse {
  bool ok = false;
  std::string error;  // for the user, naming the address
  UnixAddress address;
};

// Takes "unix:PATH", optionally followed by "?in=N&out=N" (either or both, in any order, N from 2
// to 128). The path must fit a Unix socket address.
UnixAddressParse ParseUnixAddress(std::string_view address);

}  // namespace t6
