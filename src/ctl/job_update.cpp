#include <cstdio>
#include <iostream>
#include <string>

#include "core/net/firmware_check.h"
#include "core/net/version_service.h"
#include "ctl/job.h"

namespace t6::ctl {

namespace {

bool Confirmed(const FirmwareOffer& offer, const std::string& firmwareVersion) {
  std::fprintf(stderr, "write firmware %s over %s? [y/N] ", offer.softwareVersion.c_str(), firmwareVersion.c_str());
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

int CheckAndUpdate(const Job& job, const UpdateTarget& target, TraceSink& trace, std::chrono::seconds timeout) {
  HttpContext context;
  context.timeLimit = timeout;
  context.trace = &trace;
  const FirmwareCheckResult result =
      CheckFirmwareVersion(target.hardwareVersion, target.firmwareVersion, VersionServiceUrl(), context);
  if (result.outcome == FirmwareCheckResult::Outcome::kFailed) {
    Say(result.reason);
    return kExitNoService;
  }
  if (!result.offer) {
    std::printf("no update\n");
    return kExitDone;
  }
  const FirmwareOffer& offer = *result.offer;
  std::printf("version: %s\ndescription: %s\nsize: %zu\n", offer.softwareVersion.c_str(), offer.description.c_str(),
              offer.image.size());
  std::fflush(stdout);
  if (job.kind == Job::Kind::kCheckUpdate) return kExitDone;
  if (!job.confirmed && !Confirmed(offer, target.firmwareVersion)) {
    std::printf("nothing written\n");
    return kExitDone;
  }
  return target.flash(offer.image);
}

}  // namespace t6::ctl
