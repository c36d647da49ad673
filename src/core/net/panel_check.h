#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/net/http_client.h"

namespace t6 {

// "VentraPanel.ini" in $XDG_CONFIG_HOME (default ~/.config): the program's folder is not ours
// to write on Linux.
std::string PanelSettingsPath();

// The local date as "%d-%d-%d", without leading zeros.
std::string GetTodayText();

// True when the stored "last_date" differs from today's text ("null" when there is none).
bool IsPanelCheckDue(const std::string& settingsPath, const std::string& today);

// The address between the document's first "<" and the next ">"; empty when there is none or
// when it is no clean http or https address.
std::string PageAddressFromDocument(std::string_view document);

bool IsWebAddress(std::string_view address);

struct PanelOffer {
  std::string softwareVersion;
  std::string pageAddress;  // always an http or https address
};

// Asks the service about a newer panel release. On an offer, today's date is stored first, and
// the page to open is the one the service names or else the default download page.
std::optional<PanelOffer> CheckPanelVersion(const std::string& serviceUrl, const std::string& settingsPath,
                                            const std::string& today, const HttpContext& context = {});

}  // namespace t6
