#pragma once

#include <string>
#include <vector>

namespace t6 {

// Where a site or a user lists the firmware images it trusts, in sha256sum's format: the
// system's list first, then the user's ($XDG_CONFIG_HOME, by default ~/.config).
std::vector<std::string> TrustedDigestFiles();

enum class DigestTrust {
  kNoList,    // no list exists: every verified image may be written
  kListed,    // a list holds the digest
  kUnlisted,  // lists exist and none holds it
};

// Whether an image's SHA-256 (hexadecimal, either case) is trusted by the lists among `files`
// that exist. A list that exists but cannot be read trusts nothing.
DigestTrust CheckTrustedDigest(const std::string& sha256, const std::vector<std::string>& files = TrustedDigestFiles());

// "the image's sha256 HEX is not in the trusted firmware list (/etc/…, …)", for a user.
std::string UntrustedImageReason(const std::string& sha256, const std::vector<std::string>& files = TrustedDigestFiles());

}  // namespace t6
