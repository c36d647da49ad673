#include <cstdio>
#include <string>
#include <vector>

#include "core/net/http_client.h"
#include "ctl/card_session.h"
#include "ctl/job.h"
#include "ctl/options.h"
#include "ctl/panel_bus.h"

namespace {

class SilentTrace final : public t6::TraceSink {
 public:
  void WriteLine(std::string_view) override {}
};

int OpenFailureStatus(t6::OpenStatus status) {
  switch (status) {
    case t6::OpenStatus::kNotFound:
      return t6::ctl::kExitNoCard;
    case t6::OpenStatus::kBadAddress:
      return t6::ctl::kExitUsage;
    case t6::OpenStatus::kBusy:
      return t6::ctl::kExitBusy;
    default:
      return t6::ctl::kExitCardError;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace t6::ctl;
  std::string error;
  const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "t6ctl: %s\n%s", error.c_str(), UsageText());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(UsageText(), stdout);
    return kExitDone;
  }
  if (options->version) {
    std::printf("t6ctl %s\n", T6_PROGRAM_VERSION);
    return kExitDone;
  }
  if (!t6::HttpGlobalInit()) {
    std::fprintf(stderr, "t6ctl: the HTTP library could not be set up\n");
    return kExitCardError;
  }
  const auto job = PrepareJob(*options, error);
  if (!job) {
    std::fprintf(stderr, "t6ctl: %s\n", error.c_str());
    return kExitUsage;
  }

  if (!FlashConfirmed(*job)) {
    std::printf("nothing written\n");
    return kExitDone;
  }

  SilentTrace silent;
  t6::TraceSink& trace = options->trace ? t6::StandardErrorTrace() : static_cast<t6::TraceSink&>(silent);
  const std::chrono::seconds timeout(options->timeoutSeconds);
  // The running panel owns the card: its card is reached through it, never beside it.
  if (const auto panel = PanelBus::Connect(); panel && panel->State().device == options->device) {
    return RunJobOverBus(*job, *panel, trace, timeout);
  }
  CardSession session(trace, timeout);
  const t6::OpenResult opened = session.OpenWhenFree(options->device);
  if (opened.status != t6::OpenStatus::kOpened) {
    std::fprintf(stderr, "t6ctl: %s\n", opened.message.c_str());
    return OpenFailureStatus(opened.status);
  }
  return RunJob(*job, session, timeout);
}
