/*
 * CheckFirmwareVersion posts the card's hardware and firmware versions to the version service and
 * parses its reply. When the reply offers an image of a size that fits, it downloads the image,
 * trying a second time if the first attempt fails. The download is accepted only when the
 * little-endian 32-bit word sum matches the announced checksum text. The image's SHA-256 is then
 * checked against the trusted-digest lists. Each way out returns a FirmwareCheckResult whose
 * outcome tells an offer, no update, a failure or a refused image apart.
 */
#include "core/net/firmware_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/base/image_digest.h"
#include "core/base/sentence.h"
#include "core/net/version_service.h"

namespace t6 {

namespace {

// The announced checksum may come in either case, while snprintf's %08x writes lower case, so the
// text is lowered before comparing.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A failed result never carries an offer, only the reason.
FirmwareCheckResult Failed(std::string reason) {
  return {FirmwareCheckResult::Outcome::kFailed, std::nullopt, std::move(reason)};
}

}  // namespace

// The sum wraps modulo 2^32, and at[0] is the lowest byte of each word. For example, the bytes 01
// 00 00 00 02 00 00 00 give 1 + 2 = 3.
std::uint32_t ImageChecksum(const std::uint8_t* bytes, std::uint64_t wordCount) {
  std::uint32_t sum = 0;
  for (std::uint64_t word = 0; word < wordCount; ++word) {
    const std::uint8_t* at = bytes + word * 4;
    sum += static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
  }
  return sum;
}

int DownloadFirmwareImage(const std::string& url, const std::string& checksum, std::uint32_t size,
                          std::uint8_t* buffer, const HttpContext& context) {
  HttpClient client(kHttpUserAgent, context);
  std::uint32_t bytesRead = 0;
  // HttpGet never reads past `size`, so a body that is too short, like a transport failure,
  // rejects the image.
  if (client.HttpGet(url, nullptr, buffer, size, bytesRead) != kHttpDone || bytesRead != size) return -1;
  char computed[9];
  // Nine characters hold eight hex digits and the terminating zero. A sum of 0x1A2B becomes
  // "00001a2b".
  std::snprintf(computed, sizeof computed, "%08x", ImageChecksum(buffer, size / 4));
  return Lower(checksum) == computed ? 0 : -1;
}

FirmwareCheckResult CheckFirmwareVersion(const std::string& hardwareVersion, const std::string& firmwareVersion,
                                         const std::string& serviceUrl, const HttpContext& context,
                                         const std::vector<std::string>& trustedLists) {
  const std::string body = CheckVersionBody(hardwareVersion, firmwareVersion, kFirmwareType);
  std::string text;
  {
    // The client lives only for the post, so its libcurl handles are gone before each download
    // opens its own client.
    HttpClient client(kHttpUserAgent, context);
    if (client.HttpPost(serviceUrl, body.c_str(), text) != kHttpDone) {
      // The first letter of libcurl's text is lowered so that it reads on inside this sentence.
      return Failed("the version service at " + serviceUrl + " could not be reached: " + LowerFirst(client.FailureText()));
    }
  }
  const auto reply = ParseVersionReply(text);
  if (!reply) return Failed("the version service gave no usable reply");
  // A reply that offers nothing is not a failure and carries no reason.
  if (!reply->Offers()) return {FirmwareCheckResult::Outcome::kNoUpdate, std::nullopt, {}};
  // An empty image could never be written, so it is no offer either.
  if (!ImageSizeFits(reply->filesize) || reply->urlPath.empty()) {
    return Failed("the version service offered an unusable image");
  }
  // The buffer is sized from the announced filesize, and DownloadFirmwareImage fills exactly that
  // many bytes.
  std::vector<std::uint8_t> image(reply->filesize);
  // The second download runs only when the first returns nonzero, because && stops early. It
  // writes over the same buffer.
  if (DownloadFirmwareImage(reply->urlPath, reply->checksum, reply->filesize, image.data(), context) != 0 &&
      DownloadFirmwareImage(reply->urlPath, reply->checksum, reply->filesize, image.data(), context) != 0) {
    return Failed("the offered image could not be downloaded and verified");
  }
  // The 32-bit sum only tells a damaged download; whoever sent the offer chose it too.
  std::string sha256 = ImageSha256(image);
  // Only a kRefused verdict stops the offer; every other verdict lets the image through with its
  // digest.
  if (TrustVerdict verdict = CheckTrustedDigest(sha256, trustedLists); verdict.trust == DigestTrust::kRefused) {
    return {FirmwareCheckResult::Outcome::kUntrusted, std::nullopt, std::move(verdict.reason)};
  }
  return {FirmwareCheckResult::Outcome::kOffer,
          FirmwareOffer{std::move(image), reply->description, reply->softwareVersion, std::move(sha256)}, {}};
}

}  // namespace t6
