#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/image_size.h"
#include "core/base/trusted_digests.h"
#include "core/net/http_client.h"

namespace t6 {

// The sum of `wordCount` little-endian 32-bit words from `bytes`.
std::uint32_t ImageChecksum(const std::uint8_t* bytes, std::uint64_t wordCount);

// Fetches `size` bytes from `url` into `buffer` and checks them against the announced checksum
// text (eight hexadecimal digits, either case). 0 when the buffer holds the verified image.
int DownloadFirmwareImage(const std::string& url, const std::string& checksum, std::uint32_t size,
                          std::uint8_t* buffer, const HttpContext& context = {});

struct FirmwareOffer {
  std::vector<std::uint8_t> image;
  std::string description;
  std::string softwareVersion;
  std::string sha256;  // of the image, as sha256sum writes it
};

struct FirmwareCheckResult {
  // kUntrusted: a verified image that a trusted-digest list does not hold, or any image while a
  // list that is there cannot be used.
  enum class Outcome { kOffer, kNoUpdate, kFailed, kUntrusted };
  Outcome outcome = Outcome::kFailed;
  std::optional<FirmwareOffer> offer;
  std::string reason;  // why there is no offer, for a user who asked
};

// Asks the service whether newer firmware exists for the card's versions, as UTF-8 (the Card's
// texts, converted once from the card's GBK, whoever asks); an offered image is
// fetched and verified (once more on failure) before it is offered. When trusted-digest lists
// exist among `trustedLists`, only an image they hold is offered.
FirmwareCheckResult CheckFirmwareVersion(const std::string& hardwareVersion, const std::string& firmwareVersion,
                                         const std::string& serviceUrl, const HttpContext& context = {},
                                         const std::vector<std::string>& trustedLists = TrustedDigestFiles());

}  // namespace t6
