#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace t6 {

// Where the version service, the maker's download page and web site are: build settings, the
// service overridden by T6_VERSION_SERVICE_URL.
std::string VersionServiceUrl();
std::string DefaultDownloadPage();
std::string MakerSiteHost();

// The "checkVersion" request for the given versions and type: a form whose one field "json"
// holds the request as JSON. Each text is escaped for JSON and the field for the form, so a
// card's text can add no member and no field, and ordinary versions ("1.0.4", "V2版") go as
// they are.
std::string CheckVersionBody(const std::string& hardwareVersion, const std::string& softwareVersion,
                             const std::string& type);

inline constexpr const char* kFirmwareType = "t6-release";
inline constexpr const char* kPanelType = "panel-t6-release";
inline constexpr const char* kOfferStatus = "112304";

// The members of a service reply the checks read. A member that is absent or null reads as
// empty text or 0; a member of another JSON type, or a "filesize" that is no unsigned 32-bit
// number, makes the reply unusable.
struct VersionReply {
  std::string status;
  std::string description;
  std::uint32_t filesize = 0;
  std::string urlPath;
  std::string softwareVersion;
  std::string checksum;

  bool Offers() const { return status == kOfferStatus; }
};

std::optional<VersionReply> ParseVersionReply(const std::string& text);

}  // namespace t6
