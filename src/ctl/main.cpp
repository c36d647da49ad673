#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "core/base/sentence.h"
#include "ctl/commands/card_list.h"
#include "ctl/local/local_card.h"
#include "ctl/text/field_list.h"
#include "ctl/commands/job.h"
#include "core/base/json_text.h"
#include "ctl/system/network.h"
#include "ctl/commands/options.h"
#include "ctl/panel/panel_bus.h"
#include "ctl/panel/panel_card.h"
#include "ctl/commands/profile.h"
#include "ctl/text/terminal_text.h"
#include "ctl/commands/watch.h"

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

// One line, so that a script's log shows what was wrong without the whole help; the command is
// named, and its own help offered.
int UsageError(const std::string& command, const std::string& error) {
  std::fputs(t6::cli::UsageLine("t6ctl", command, error).c_str(), stderr);
  return t6::ctl::kExitUsage;
}

// The card held here, opened once it is there and free; nothing (with the status) when it cannot be.
std::unique_ptr<t6::ctl::LocalCard> OpenLocal(const std::string& device, t6::TraceSink& trace,
                                              std::chrono::seconds timeout, bool waitForIt, int& status) {
  constexpr std::chrono::milliseconds kRetry{200};
  for (;;) {
    auto card = std::make_unique<t6::ctl::LocalCard>(trace, timeout);
    const t6::OpenResult opened = card->OpenWhenFree(device);
    if (opened.status == t6::OpenStatus::kOpened) return card;
    if (!waitForIt || opened.status != t6::OpenStatus::kNotFound) {
      std::fprintf(stderr, "t6ctl: %s\n", t6::LowerFirst(opened.message).c_str());
      status = OpenFailureStatus(opened.status);
      return nullptr;
    }
    std::this_thread::sleep_for(kRetry);
  }
}

// Without an address, whatever card the panel holds (or none) is the one meant: a card opened
// beside the panel would fight it for the card. An address goes through the panel when it is the
// panel's, as given to it or as found.
bool ThroughPanel(const t6::ctl::PanelState& panel, const std::string& device) {
  return device.empty() || device == panel.device || device == panel.cardDevice;
}

// watch and watch --follow on the card held here.
int WatchHere(const t6::ctl::Job& job, const std::string& device, t6::TraceSink& trace,
              std::chrono::seconds timeout) {
  using namespace t6::ctl;
  int status = kExitDone;
  const std::unique_ptr<LocalCard> first = OpenLocal(device, trace, timeout, job.follow, status);
  if (!first) return status;
  if (const AccessResult ready = first->WaitReady(Readiness::kRecords); !ready.Ok() || !job.follow) {
    return RunJob(job, *first, timeout);
  }
  return WatchFollowing(*first, job, [&](int& failed) -> std::unique_ptr<CardAccess> {
    return OpenLocal(device, trace, timeout, true, failed);
  });
}

}  // namespace

int main(int argc, char** argv) {
  using namespace t6::ctl;
  Options options;
  const t6::cli::ParseResult read = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
  if (const auto status = t6::cli::Report(read, "t6ctl")) return *status;
  std::string error;
  const auto job = PrepareJob(options, error);
  if (!job) return UsageError(options.command, error);
  if (job->kind == Job::Kind::kFields) {
    std::fputs((job->json ? t6::JsonText(FieldList()) : FieldTable()).c_str(), stdout);
    return kExitDone;
  }
  if (job->kind == Job::Kind::kProfiles) return PrintProfiles(job->json);
  // Only the commands that ask the version service load the network layer: the others start
  // without its cost.
  const bool asksService = job->kind == Job::Kind::kCheckUpdate || job->kind == Job::Kind::kUpdate;
  if (asksService && !LoadNetwork(error)) {
    std::fprintf(stderr, "t6ctl: %s\n", TerminalText(error).c_str());
    return kExitCardError;
  }

  if (const auto declined = FlashDeclined(*job)) return *declined;

  SilentTrace silent;
  t6::TraceSink& trace = options.trace ? t6::StandardErrorTrace() : static_cast<t6::TraceSink&>(silent);
  const std::chrono::seconds timeout(options.timeoutSeconds);
  const auto panel = PanelBus::Connect();
  if (job->kind == Job::Kind::kList) {
    std::vector<std::string> addresses = job->addresses;
    if (!options.device.empty()) addresses.insert(addresses.begin(), options.device);
    return PrintCards(ListCards(addresses, panel ? &panel->State() : nullptr, trace, timeout), job->json);
  }
  // The running panel owns the card: its card is reached through it, never beside it.
  if (panel && ThroughPanel(panel->State(), options.device)) {
    PanelCard card(*panel, trace, timeout);
    return RunJob(*job, card, timeout);
  }
  if (job->kind == Job::Kind::kWatch) return WatchHere(*job, options.device, trace, timeout);
  int status = kExitDone;
  const std::unique_ptr<LocalCard> card = OpenLocal(options.device, trace, timeout, false, status);
  if (!card) return status;
  return RunJob(*job, *card, timeout);
}
