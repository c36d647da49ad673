/*
 * Builds the JSON text of the answers to a check. Each offer fills an object with a status, a
 * version, a size and a download path. The misbehaviours in the config change single members, each
 * tested through Applies on Route::kCheck. Write then serialises the object with no indentation
 * and with UTF-8 left unescaped. FirmwareOffer dereferences config.firmware and PanelOffer
 * dereferences config.panelVersion, so callers must pass a config that holds them.
 */
#include "sim/service/check_reply.h"

#include <json/json.h>

#include <cstdio>

#include "core/update/update_checksum.h"
#include "sim/service/offer_addresses.h"

namespace t6::service {

namespace {

constexpr const char* kOfferStatus = "112304";
constexpr const char* kNoOfferStatus = "112300";
// One byte more than the card's firmware room.
constexpr std::uint64_t kHugeFilesize = 98305;
// Not below the page document limit, so that the panel uses its own download page.
constexpr std::uint64_t kNoPageFilesize = 5000;

std::string Write(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// The order decides when several faults are set: a negative size wins over all the others. The
// huge fault replaces the size first, so huge plus string sends "98305".
Json::Value Filesize(std::uint64_t size, const VersionConfig& config) {
  const auto& faults = config.misbehaviours;
  if (Applies(faults, Fault::kNegativeFilesize, Route::kCheck)) return -1;
  if (Applies(faults, Fault::kHugeFilesize, Route::kCheck)) size = kHugeFilesize;
  if (Applies(faults, Fault::kStringFilesize, Route::kCheck)) return std::to_string(size);
  return Json::UInt64(size);
}

// With the fault, a description "text" goes out as the one-element array ["text"].
Json::Value Description(const VersionConfig& config) {
  if (!Applies(config.misbehaviours, Fault::kArrayDescription, Route::kCheck)) return config.description;
  Json::Value array(Json::arrayValue);
  array.append(config.description);
  return array;
}

// One added by the wrong-checksum fault wraps 0xffffffff to 0. The text is eight lowercase hex
// digits, zero-padded, plus a terminator in text[9]: 0x1a2b becomes "00001a2b".
std::string ChecksumText(const VersionConfig& config) {
  std::uint32_t checksum = UpdateChecksum(*config.firmware);
  if (Applies(config.misbehaviours, Fault::kWrongChecksum, Route::kCheck)) ++checksum;
  char text[9];
  std::snprintf(text, sizeof text, "%08x", checksum);
  return text;
}

}  // namespace

std::string FirmwareOffer(const VersionConfig& config, const CheckRequest& request, std::uint16_t port) {
  Json::Value reply(Json::objectValue);
  reply["status"] = kOfferStatus;
  reply["description"] = Description(config);
  reply["filesize"] = Filesize(config.firmware->size(), config);
  reply["urlPath"] = LocalUrl(port, FirmwarePath(config.firmwareVersion));
  reply["softwareVersion"] = config.firmwareVersion;
  // The hardware version is echoed from the request rather than taken from the config.
  reply["hardwareVersion"] = request.hardwareVersion;
  reply["checksum"] = ChecksumText(config);
  return Write(reply);
}

std::string PanelOffer(const VersionConfig& config, std::uint16_t port) {
  // With no page URL the size sent is kNoPageFilesize; otherwise it is the length of the page
  // document that PageDocument builds for that URL.
  const std::uint64_t size = config.pageUrl.empty() ? kNoPageFilesize : PageDocument(config.pageUrl).size();
  Json::Value reply(Json::objectValue);
  reply["status"] = kOfferStatus;
  reply["softwareVersion"] = *config.panelVersion;
  reply["filesize"] = Filesize(size, config);
  reply["urlPath"] = LocalUrl(port, PagePath(*config.panelVersion));
  return Write(reply);
}

std::string NoOffer() {
  Json::Value reply(Json::objectValue);
  reply["status"] = kNoOfferStatus;
  return Write(reply);
}

}  // namespace t6::service
