#include "core/net/version_service.h"

#include <json/json.h>

#include <cstdlib>
#include <memory>

namespace t6 {

namespace {

// Reads a text member; false when it holds another type.
bool ReadText(const Json::Value& root, const char* name, std::string& text) {
  const Json::Value& value = root[name];
  if (value.isNull()) return true;
  if (!value.isString()) return false;
  text = value.asString();
  return true;
}

bool ReadSize(const Json::Value& root, const char* name, std::uint32_t& size) {
  const Json::Value& value = root[name];
  if (value.isNull()) return true;
  // Negative, fractional, too large, or no number at all.
  if (!value.isUInt()) return false;
  size = value.asUInt();
  return true;
}

}  // namespace

std::string VersionServiceUrl() {
  const char* url = std::getenv("T6_VERSION_SERVICE_URL");
  return url != nullptr && url[0] != '\0' ? url : T6_DEFAULT_VERSION_SERVICE_URL;
}

std::string DefaultDownloadPage() { return T6_DEFAULT_DOWNLOAD_PAGE; }

std::string MakerSiteHost() { return T6_MAKER_SITE_HOST; }

std::string CheckVersionBody(const std::string& hardwareVersion, const std::string& softwareVersion,
                             const std::string& type) {
  return "json={\"method\" : \"checkVersion\", \"parameters\" : { \"hardwareVersion\":\"" + hardwareVersion +
         "\",\"softwareVersion\" : \"" + softwareVersion + "\",\"type\" : \"" + type + "\"}}";
}

std::optional<VersionReply> ParseVersionReply(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  // The reader throws on nesting deeper than its limit; a reply like that is no reply.
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!root.isObject()) return std::nullopt;
  VersionReply reply;
  const bool usable = ReadText(root, "status", reply.status) && ReadText(root, "description", reply.description) &&
                      ReadSize(root, "filesize", reply.filesize) && ReadText(root, "urlPath", reply.urlPath) &&
                      ReadText(root, "softwareVersion", reply.softwareVersion) &&
                      ReadText(root, "checksum", reply.checksum);
  if (!usable) return std::nullopt;
  return reply;
}

}  // namespace t6
