#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/net/firmware_check.h"
#include "core/net/version_service.h"
#include "ctl/job.h"
#include "ctl/terminal_text.h"
#include "ctl/write_guard.h"

namespace t6::ctl {

int CheckAndUpdate(const Job& job, const UpdateTarget& target, TraceSink& trace, std::chrono::seconds timeout) {
  HttpContext context;
  context.timeLimit = timeout;
  context.trace = &trace;
  const FirmwareCheckResult result =
      CheckFirmwareVersion(target.hardwareVersion, target.firmwareVersion, VersionServiceUrl(), context);
  if (result.outcome == FirmwareCheckResult::Outcome::kFailed ||
      result.outcome == FirmwareCheckResult::Outcome::kUntrusted) {
    Say(result.reason);
    return kExitNoService;
  }
  if (!result.offer) {
    std::printf("no update\n");
    return kExitDone;
  }
  const FirmwareOffer& offer = *result.offer;
  const std::string version = TerminalText(offer.softwareVersion);
  std::printf("version: %s\ndescription: %s\nsize: %zu\nsha256: %s\n", version.c_str(),
              TerminalText(offer.description).c_str(), offer.image.size(), offer.sha256.c_str());
  std::fflush(stdout);
  if (job.kind == Job::Kind::kCheckUpdate) return kExitDone;
  if (!job.confirmed &&
      !Confirm("write firmware " + version + " over " + TerminalText(target.firmwareVersion) + "?")) {
    std::printf("nothing written\n");
    return kExitDone;
  }
  return target.flash(offer.image);
}

bool FlashConfirmed(const Job& job) {
  if (job.kind != Job::Kind::kFlash || job.confirmed || isatty(STDIN_FILENO) == 0) return true;
  return Confirm("write " + TerminalText(job.imagePath) + " (" + std::to_string(job.image.size()) + " bytes, sha256 " +
                 job.imageSha256 + ") to the card?");
}

}  // namespace t6::ctl
