/*
 * Serves the check-update and update commands. CheckAndUpdate asks the version service about the
 * target's hardware and firmware versions and prints the offer, or its absence, as text or JSON
 * through OfferText. For update it then hands the image to the target's flash function, after a
 * confirmation unless the job was confirmed beforehand. FlashConfirmed is a separate gate for the
 * flash command that asks only on a terminal.
 */
#include <unistd.h>

#include <cstdio>
#include <string>

#include <json/value.h>

#include "core/net/firmware_check.h"
#include "core/net/version_service.h"
#include "ctl/job.h"
#include "ctl/json_output.h"
#include "ctl/terminal_text.h"
#include "ctl/write_guard.h"

namespace t6::ctl {

namespace {

// "no update", or the offer's version, description, size and sha256; in JSON `update` tells which.
std::string OfferText(const FirmwareOffer* offer, bool json) {
  if (json) {
    Json::Value object(Json::objectValue);
    // `update` is set in both cases, while the other keys appear only when there is an offer.
    object["update"] = offer != nullptr;
    if (offer != nullptr) {
      object["version"] = offer->softwareVersion;
      object["description"] = offer->description;
      // The size is the byte count of the downloaded image, widened to the JSON library's unsigned
      // 64-bit type.
      object["size"] = static_cast<Json::UInt64>(offer->image.size());
      object["sha256"] = offer->sha256;
    }
    return JsonText(object);
  }
  if (offer == nullptr) return "no update\n";
  return "version: " + TerminalText(offer->softwareVersion) + "\ndescription: " + TerminalText(offer->description) +
         "\nsize: " + std::to_string(offer->image.size()) + "\nsha256: " + offer->sha256 + "\n";
}

}  // namespace

int CheckAndUpdate(const Job& job, const UpdateTarget& target, TraceSink& trace, std::chrono::seconds timeout) {
  HttpContext context;
  context.timeLimit = timeout;
  context.trace = &trace;
  const FirmwareCheckResult result =
      CheckFirmwareVersion(target.hardwareVersion, target.firmwareVersion, VersionServiceUrl(), context);
  // A failed or untrusted check prints only its reason and ends as no service, with nothing on
  // standard output.
  if (result.outcome == FirmwareCheckResult::Outcome::kFailed ||
      result.outcome == FirmwareCheckResult::Outcome::kUntrusted) {
    Say(result.reason);
    return kExitNoService;
  }
  std::fputs(OfferText(result.offer ? &*result.offer : nullptr, job.json).c_str(), stdout);
  // The output is flushed so the offer shows before any confirmation prompt or write that follows.
  std::fflush(stdout);
  // No offer, or a plain check, ends here as success once the offer has been printed, and nothing
  // is written.
  if (!result.offer || job.kind == Job::Kind::kCheckUpdate) return kExitDone;
  const FirmwareOffer& offer = *result.offer;
  const std::string version = TerminalText(offer.softwareVersion);
  // A job confirmed beforehand skips the prompt. A declined prompt still exits as done, with
  // nothing written.
  if (!job.confirmed &&
      !Confirm("write firmware " + version + " over " + TerminalText(target.firmwareVersion) + "?")) {
    std::printf("nothing written\n");
    return kExitDone;
  }
  // The exit status is whatever the target's flash returns.
  return target.flash(offer.image);
}

bool FlashConfirmed(const Job& job) {
  // Only an unconfirmed flash job with an interactive standard input is asked. Every other case,
  // including piped input, counts as confirmed.
  if (job.kind != Job::Kind::kFlash || job.confirmed || isatty(STDIN_FILENO) == 0) return true;
  return Confirm("write " + TerminalText(job.imagePath) + " (" + std::to_string(job.image.size()) + " bytes, sha256 " +
                 job.imageSha256 + ") to the card?");
}

}  // namespace t6::ctl
