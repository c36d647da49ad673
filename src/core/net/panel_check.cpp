/*
 * The panel's update check runs at most once a day. IsPanelCheckDue compares today's text with the
 * date stored in an INI file. CheckPanelVersion posts a query with fixed versions to the version
 * service, and on an offer it stores today's date before anything else. It then finds the page to
 * open: a small document named by the reply is downloaded, and the address between its angle
 * brackets is used if IsWebAddress accepts it. In every other case the default download page is
 * used.
 */
#include "core/net/panel_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/base/xdg_folders.h"
#include "core/base/ini_file.h"
#include "core/base/text_encoding.h"
#include "core/net/url_host.h"
#include "core/net/version_service.h"

namespace t6 {

namespace {

constexpr const char* kSection = "Setting";
constexpr const char* kKey = "last_date";
// With a filesize of 1023 the document is downloaded; with 1024 or more the default page is used
// without a download.
constexpr std::uint32_t kDocumentLimit = 1024;  // at this size or above, the default page is meant

// A GET of exactly `size` bytes.
std::optional<std::string> DownloadFile(const std::string& url, std::uint32_t size, const HttpContext& context) {
  std::vector<std::uint8_t> buffer(size);
  HttpClient client(kHttpUserAgent, context);
  std::uint32_t bytesRead = 0;
  // A short body, like a failed request, yields no document.
  if (client.HttpGet(url, nullptr, buffer.data(), size, bytesRead) != kHttpDone || bytesRead != size) {
    return std::nullopt;
  }
  return std::string(buffer.begin(), buffer.end());
}

std::string PageAddress(const VersionReply& reply, const HttpContext& context) {
  if (reply.filesize >= kDocumentLimit || reply.urlPath.empty()) return DefaultDownloadPage();
  const auto document = DownloadFile(reply.urlPath, reply.filesize, context);
  const std::string address = document ? PageAddressFromDocument(*document) : std::string();
  // An address the document does not cleanly give falls back to the default page, so the offer
  // always holds a usable address.
  return address.empty() ? DefaultDownloadPage() : address;
}

}  // namespace

std::string PanelSettingsPath() {
  const std::string config = XdgConfigHome();
  // Without a config home the path is empty.
  return config.empty() ? std::string() : config + "/VentraPanel.ini";
}

std::string GetTodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stored date is compared as text, so this format must stay the same as what earlier runs
  // wrote.
  return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
         std::to_string(local.tm_mday);
}

bool IsPanelCheckDue(const std::string& settingsPath, const std::string& today) {
  // The fallback "null" never equals a date text, so a file that holds no date makes the check
  // due.
  return ReadIniValue(settingsPath, kSection, kKey, "null") != today;
}

bool IsWebAddress(std::string_view address) {
  // Brackets, quotes, blanks and control characters never stand in an address the browser
  // should be handed; a document that puts them there is not giving one.
  const bool clean = std::none_of(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Every byte up to 0x20 covers the space and the control characters.
    return byte <= 0x20 || byte == 0x7F || c == '<' || c == '>' || c == '"';
  });
  const auto colon = address.find("://");
  if (!clean || colon == std::string_view::npos) return false;
  std::string scheme(address.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return (scheme == "http" || scheme == "https") && NamesAHost(address);
}

std::string PageAddressFromDocument(std::string_view document) {
  document = document.substr(0, document.find('\0'));
  const auto open = document.find('<');
  if (open != std::string_view::npos) document.remove_prefix(open + 1);
  const auto close = document.find('>');
  if (close == std::string_view::npos) return {};
  const std::string_view address = document.substr(0, close);
  return IsWebAddress(address) ? std::string(address) : std::string();
}

std::optional<PanelOffer> CheckPanelVersion(const std::string& serviceUrl, const std::string& settingsPath,
                                            const std::string& today, const HttpContext& context) {
  // The panel query always sends "1.0.0" for both versions.
  std::string body = CheckVersionBody("1.0.0", "1.0.0", kPanelType);
  AnsiToUtf8(body);
  std::string text;
  {
    HttpClient client(kHttpUserAgent, context);
    // An unreachable service means no offer, without a reason.
    if (client.HttpPost(serviceUrl, body.c_str(), text) != kHttpDone) return std::nullopt;
  }
  const auto reply = ParseVersionReply(text);
  if (!reply || !reply->Offers()) return std::nullopt;
  // Stored before anything else is fetched or shown: a declined prompt counts for the day too.
  if (std::string reason; !WriteIniValue(settingsPath, kSection, kKey, today, &reason) && context.trace) {
    context.trace->WriteLine("the day of the offer is not stored: " + settingsPath + ": " + reason);
  }
  return PanelOffer{reply->softwareVersion, PageAddress(*reply, context)};
}

}  // namespace t6
