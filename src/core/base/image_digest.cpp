/*
 * Hashes an image with OpenSSL's one-shot EVP_Digest and writes each digest byte as two lower-case
 * hexadecimal digits.
 */
#include "core/base/image_digest.h"

#include <openssl/evp.h>

#include <cstdio>

namespace t6 {

std::string ImageSha256(std::span<const std::uint8_t> image) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failed digest yields an empty string.
  if (EVP_Digest(image.data(), image.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  std::string text;
  for (unsigned int at = 0; at < length; ++at) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[at]);
    text += pair;
  }
  return text;
}

}  // namespace t6
