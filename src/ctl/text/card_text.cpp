/*
 * Formats the card's identity and battery reading, either as text lines or as one JSON object.
 * FormatInfo pairs each of the six texts with the key at the same index of kIdentityKeys, and
 * escapes the texts only in the line form. FormatBattery rounds the volts to two decimals for both
 * forms.
 */
#include "ctl/text/card_text.h"

#include <cmath>

#include <json/value.h>

#include "core/base/json_text.h"
#include "core/card/battery.h"
#include "ctl/text/terminal_text.h"

namespace t6::ctl {

namespace {

constexpr const char* kIdentityKeys[] = {"name", "model", "manufacturer", "serial", "firmware", "hardware"};
// Keeps the index pairing in FormatInfo in step: an identity text without a key fails to compile.
static_assert(std::size(kIdentityKeys) == std::tuple_size_v<IdentityTexts>);

}  // namespace

std::string FormatInfo(const IdentityTexts& texts, bool json) {
  Json::Value object(Json::objectValue);
  std::string lines;
  for (std::size_t id = 0; id < texts.size(); ++id) {
    object[kIdentityKeys[id]] = texts[id];
    // Only the lines are passed through TerminalText; the JSON object holds the texts as they
    // came.
    lines += std::string(kIdentityKeys[id]) + ": " + TerminalText(texts[id]) + "\n";
  }
  return json ? JsonText(object) : lines;
}

std::string FormatBattery(double volts, bool json) {
  // Two decimals, as the card reports them, also in JSON.
  const double rounded = std::round(volts * 100) / 100;
  if (json) {
    Json::Value object(Json::objectValue);
    object["volts"] = rounded;
    return JsonText(object);
  }
  return VoltsText(rounded) + "\n";
}

}  // namespace t6::ctl
