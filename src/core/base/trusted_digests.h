#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace t6 {

// Where a site or a user lists the firmware images it trusts, in sha256sum's format: the
// system's list first, then the user's ($XDG_CONFIG_HOME, by default ~/.config).
std::vector<std::string> TrustedDigestFiles();

// No list is this long: a longer one is refused rather than read.
inline constexpr std::size_t kMaxTrustedListBytes = 1024 * 1024;

enum class DigestTrust {
  kNoList,   // nothing is at any of the lists' paths: every verified image may be written
  kListed,   // a list holds the digest
  kRefused,  // lists exist and none holds it, or one that is there cannot be used
};

struct TrustVerdict {
  DigestTrust trust = DigestTrust::kNoList;
  std::string reason;  // for kRefused, one line for a user
};

// Whether an image's SHA-256 (hexadecimal, either case) is trusted by the lists among `files`.
// A list that is there but cannot be used (a link to nothing, not a regular file, unreadable,
// over kMaxTrustedListBytes) refuses every image: a site that placed a list meant it to hold.
TrustVerdict CheckTrustedDigest(const std::string& sha256,
                                const std::vector<std::string>& files = TrustedDigestFiles());

}  // namespace t6
