#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/net/http_client.h"
#include "ctl/local_card.h"
#include "ctl/commands.h"
#include "ctl/field_list.h"
#include "ctl/job.h"
#include "ctl/json_output.h"
#include "ctl/options.h"
#include "ctl/panel_bus.h"
#include "ctl/panel_card.h"
#include "ctl/terminal_text.h"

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

// One line, so that a script's log shows what was wrong without the whole help.
int UsageError(const std::string& error) {
  std::fprintf(stderr, "t6ctl: %s; try 't6ctl --help'\n", t6::ctl::TerminalText(error).c_str());
  return t6::ctl::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace t6::ctl;
  std::string error;
  const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) return UsageError(error);
  if (const auto help = HelpText(*options, error)) {
    std::fputs(help->c_str(), stdout);
    return kExitDone;
  }
  if (!error.empty()) return UsageError(error);
  const auto job = PrepareJob(*options, error);
  if (!job) return UsageError(error);
  if (job->kind == Job::Kind::kFields) {
    std::fputs((job->json ? JsonText(FieldList()) : FieldTable()).c_str(), stdout);
    return kExitDone;
  }
  // Only the commands that ask the version service set up the HTTP library: the others start
  // without its cost.
  const bool asksService = job->kind == Job::Kind::kCheckUpdate || job->kind == Job::Kind::kUpdate;
  if (asksService && !t6::HttpGlobalInit()) {
    std::fprintf(stderr, "t6ctl: the HTTP library could not be set up\n");
    return kExitCardError;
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
    PanelCard card(*panel, trace, timeout);
    return RunJob(*job, card, timeout);
  }
  LocalCard card(trace, timeout);
  const t6::OpenResult opened = card.OpenWhenFree(options->device);
  if (opened.status != t6::OpenStatus::kOpened) {
    std::fprintf(stderr, "t6ctl: %s\n", opened.message.c_str());
    return OpenFailureStatus(opened.status);
  }
  return RunJob(*job, card, timeout);
}
