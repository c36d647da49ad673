/*
 * Check notes what was asked and on which day, then runs the version query on the worker thread.
 * An answer carrying an offer is posted back to this object's thread together with the check
 * number it started under. Take keeps that offer only while the number still equals checks_, which
 * Forget bumps, and only when the card accepts the image's size. Forget stops the worker first,
 * aborting its transfers and joining it.
 */
#include "panel/card/offered_firmware.h"

#include "core/base/visible_text.h"
#include "core/card/card.h"
#include "core/net/firmware_check.h"

namespace t6::panel {

namespace {

// What the service answered, for the trace; its texts escaped, as a hostile service may send any.
std::string AnswerText(const FirmwareCheckResult& result) {
  // With no default case, an outcome outside these four also reaches the failure line after the
  // switch.
  switch (result.outcome) {
    case FirmwareCheckResult::Outcome::kOffer:
      return "firmware check: offered firmware " + VisibleText(result.offer->softwareVersion) + " (" +
             std::to_string(result.offer->image.size()) + " bytes)";
    case FirmwareCheckResult::Outcome::kNoUpdate:
      return "firmware check: no newer firmware";
    case FirmwareCheckResult::Outcome::kUntrusted:
      return "firmware offer refused: " + result.reason;
    case FirmwareCheckResult::Outcome::kFailed:
      break;
  }
  return "firmware check: failed: " + result.reason;
}

}  // namespace

OfferedFirmware::OfferedFirmware(const CardSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

// The result comes back to this object's thread as a queued call, which goes with the object.
void OfferedFirmware::Check(std::string hardwareVersion, std::string firmwareVersion) {
  askedHardware_ = hardwareVersion;
  askedFirmware_ = firmwareVersion;
  askedOn_ = settings_.today();
  // checks_ is captured by value when the check starts. If it is 3 then and Forget runs meanwhile,
  // checks_ becomes 4 and Take(3, …) drops the answer.
  worker_.Start([this, hardware = std::move(hardwareVersion), firmware = std::move(firmwareVersion),
                 check = checks_](HttpAbort& abort) {
    const HttpContext context = CheckContext(*settings_.trace, abort, settings_.dnsOverHttpsUrl);
    settings_.trace->WriteLine("firmware check: asking " + settings_.serviceUrl + " about hardware " + VisibleText(hardware) +
                               ", firmware " + VisibleText(firmware));
    FirmwareCheckResult result = CheckFirmwareVersion(hardware, firmware, settings_.serviceUrl, context);
    // Once aborted, nothing is traced or posted. The abort comes from Forget's Stop, which then
    // waits for this job to end.
    if (!abort.Aborted()) settings_.trace->WriteLine(AnswerText(result));
    if (!result.offer || abort.Aborted()) return;
    QMetaObject::invokeMethod(this, [this, check, offer = std::move(*result.offer)] { Take(check, offer); },
                              Qt::QueuedConnection);
  });
}

void OfferedFirmware::Forget() {
  // Stopping first means no answer from the running check is posted after this point. Bumping
  // checks_ then drops any answer that was already queued.
  worker_.Stop();
  ++checks_;
  // With nothing held, changed is not emitted, so the views hear nothing when the offer was
  // already empty.
  if (!Held()) return;
  image_.clear();
  description_.clear();
  softwareVersion_.clear();
  sha256_.clear();
  Q_EMIT changed();
}

bool OfferedFirmware::AskedToday(const std::string& hardwareVersion, const std::string& firmwareVersion) const {
  // askedOn_ stays invalid until the first Check, so this is false before any check, even for
  // matching versions.
  return askedOn_.isValid() && askedOn_ == settings_.today() && askedHardware_ == hardwareVersion &&
         askedFirmware_ == firmwareVersion;
}

void OfferedFirmware::Take(std::uint64_t check, const FirmwareOffer& offer) {
  // An image the card would refuse for its size is never held, so Held stays false for it.
  if (check != checks_ || !Card::CheckImageSize(offer.image.size()).Ok()) return;
  image_ = offer.image;
  description_ = offer.description;
  softwareVersion_ = offer.softwareVersion;
  sha256_ = offer.sha256;
  Q_EMIT changed();
}

}  // namespace t6::panel
