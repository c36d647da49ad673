/*
 * Asks the version service whether there is firmware for the card's hardware and firmware
 * versions, prints the offer, and for update writes the offered image through the caller's flash
 * function. CheckAndUpdate bounds the request by the command's timeout and sends its trace to the
 * given TraceSink. A failed or untrusted answer ends with kExitNoService before anything reaches
 * standard output. FlashDeclined and CheckAndUpdate share Declined for the yes-or-no question, so
 * both end the same way on a no and on input that ends.
 */
#include <cstdio>
#include <optional>
#include <string>

#include <json/value.h>

#include "core/net/version_service.h"
#include "ctl/commands/job.h"
#include "core/base/json_text.h"
#include "ctl/system/network.h"
#include "ctl/text/terminal_text.h"
#include "ctl/commands/write_guard.h"

namespace t6::ctl {

namespace {

// "no update", or the offer's version, description, size and sha256; in JSON `update` tells which.
std::string OfferText(const FirmwareOffer* offer, const std::string& current, bool json) {
  // JSON always carries update and current; the offer's keys appear only when there is an offer.
  if (json) {
    Json::Value object(Json::objectValue);
    object["update"] = offer != nullptr;
    object["current"] = current;
    if (offer != nullptr) {
      object["version"] = offer->softwareVersion;
      object["description"] = offer->description;
      object["size"] = static_cast<Json::UInt64>(offer->image.size());
      object["sha256"] = offer->sha256;
    }
    return JsonText(object);
  }
  if (offer == nullptr) return "no update\n";
  // Version, description and current version pass through TerminalText, while sha256 is printed as
  // the service gave it.
  return "version: " + TerminalText(offer->softwareVersion) + "\ndescription: " + TerminalText(offer->description) +
         "\nsize: " + std::to_string(offer->image.size()) + "\nsha256: " + offer->sha256 + "\ncurrent: " + TerminalText(current) + "\n";
}

// nothing when the user said yes; else the exit status: 0 for a no, 1 for input that ended first.
std::optional<int> Declined(const Job& job, const std::string& question) {
  // Confirm has three outcomes: yes, no, or input that ended without an answer.
  const Answer answer = Confirm(question);
  if (answer == Answer::kYes) return std::nullopt;
  std::printf("nothing written\n");
  if (answer == Answer::kNo) return kExitDone;
  SayFor(job.command, "no answer before the input ended: nothing written");
  return kExitCardError;
}

}  // namespace

int CheckAndUpdate(const Job& job, const UpdateTarget& target, TraceSink& trace, std::chrono::seconds timeout) {
  HttpContext context;
  context.timeLimit = timeout;
  context.trace = &trace;
  const FirmwareCheckResult result = Network().checkFirmwareVersion(
      target.hardwareVersion, target.firmwareVersion, VersionServiceUrl(), context, TrustedDigestFiles());
  if (result.outcome == FirmwareCheckResult::Outcome::kFailed ||
      result.outcome == FirmwareCheckResult::Outcome::kUntrusted) {
    Say(TerminalText(result.reason));  // names the service and quotes what it answered
    return kExitNoService;
  }
  std::fputs(OfferText(result.offer ? &*result.offer : nullptr, target.firmwareVersion, job.json).c_str(), stdout);
  // The offer is flushed before any question or write output follows.
  std::fflush(stdout);
  // check-update stops after printing, and so does update when nothing is offered.
  if (!result.offer || job.kind == Job::Kind::kCheckUpdate) return kExitDone;
  const FirmwareOffer& offer = *result.offer;
  const std::string version = TerminalText(offer.softwareVersion);
  // --yes skips the question; away from a terminal, PrepareJob has already demanded --yes for
  // update.
  if (job.confirmed) return target.flash(offer.image);
  if (const auto status = Declined(job, "write firmware " + version + " over " + TerminalText(target.firmwareVersion) + "?")) {
    return *status;
  }
  return target.flash(offer.image);
}

std::optional<int> FlashDeclined(const Job& job) {
  // Only flash asks here; update asks inside CheckAndUpdate once the offered version is known.
  if (job.kind != Job::Kind::kFlash || job.confirmed) return std::nullopt;
  return Declined(job, "write " + TerminalText(job.imagePath) + " (" + std::to_string(job.image.size()) +
                           " bytes, sha256 " + job.imageSha256 + ") to the card?");
}

}  // namespace t6::ctl
