#include "core/net/version_service.h"

#include <json/json.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "core/base/json_text.h"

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

// The text between the quotes of a JSON string: the quote, the backslash and the control
// characters escaped as JSON writes them, every other byte (UTF-8 among them) as it is.
std::string JsonStringContent(const std::string& text) {
  std::string quoted = JsonText(Json::Value(text));
  return quoted.substr(1, quoted.size() - 3);  // without the quotes and the line's end
}

// A form field's value as a form decoder reads it back: '%' starts an escape, '+' is a space
// and '&' (';' too for older decoders) ends the field, so those are percent-encoded; every
// other byte decodes to itself and goes as it is.
std::string FormValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string value;
  value.reserve(text.size());
  for (const char c : text) {
    if (c == '%' || c == '+' || c == '&' || c == ';') {
      const auto byte = static_cast<unsigned char>(c);
      value += '%';
      value += kHex[byte >> 4];
      value += kHex[byte & 0x0f];
    } else {
      value += c;
    }
  }
  return value;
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
  // Spaced as the maker's panel spaces it.
  const std::string json = "{\"method\" : \"checkVersion\", \"parameters\" : { \"hardwareVersion\":\"" +
                           JsonStringContent(hardwareVersion) + "\",\"softwareVersion\" : \"" +
                           JsonStringContent(softwareVersion) + "\",\"type\" : \"" + JsonStringContent(type) + "\"}}";
  return "json=" + FormValue(json);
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
