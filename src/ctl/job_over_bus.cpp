/*
 * Runs a prepared Job through a panel that already holds the card, rather than over a link of its
 * own. RunJobOverBus first waits until the panel reports the card's settings. It then either reads
 * the answer from the panel's state or calls a panel method (Set, SetMix, SetCharge, PlayEffect,
 * Flash). Every reply goes through Explain, which prints the panel's message and maps its error
 * name to the exit status of the same failure met without the panel. Firmware updates reuse Flash
 * as the target's writer.
 */
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ctl/card_text.h"
#include "ctl/job.h"
#include "ctl/panel_bus.h"
#include "ctl/terminal_text.h"
#include "ctl/watch.h"
#include "ctl/write_guard.h"

namespace t6::ctl {

namespace {

struct ErrorStatus {
  const char* error;
  int status;
};
// The panel's errors, as the exit statuses of the same failure met without the panel.
constexpr ErrorStatus kErrorStatuses[] = {
    {"NoCard", kExitNoCard},      {"PanelGone", kExitNoCard},    {"InvalidValue", kExitUsage},
    {"NotReported", kExitCardError}, {"Refused", kExitCardError}, {"TimedOut", kExitTimedOut},
    {"Busy", kExitBusy},
};

// An error name missing from the table ends as a card error; the panel's message is shown in place
// of the bare error name when it gave one.
int Explain(const BusReply& reply) {
  if (reply.Ok()) return kExitDone;
  Say(TerminalText(reply.message.empty() ? reply.error : reply.message));
  for (const ErrorStatus& known : kErrorStatuses) {
    if (reply.error == known.error) return known.status;
  }
  return kExitCardError;
}

// The panel has the card and its settings, as the link would have them when it came up here.
int WaitForCard(PanelBus& panel, std::chrono::seconds timeout) {
  const PanelState& state = panel.State();
  if (!state.connected) {
    Say("no card: the panel that runs has none connected");
    return kExitNoCard;
  }
  // The wait also ends early if the card goes, so success needs the card still connected once it
  // returns.
  if (panel.WaitUntil([&state] { return !state.connected || !state.settings.empty(); }, timeout) &&
      state.connected) {
    return kExitDone;
  }
  if (!state.connected) {
    Say("the card was removed while bringing the link up");
    return kExitNoCard;
  }
  Say("the card did not answer while bringing the link up (time-out)");
  return kExitTimedOut;
}

int PrintInfo(const PanelState& state, bool json) {
  const IdentityTexts texts = {state.name,   state.model,           state.manufacturer,
                               state.serial, state.firmwareVersion, state.hardwareVersion};
  std::fputs(FormatInfo(texts, json).c_str(), stdout);
  return kExitDone;
}

// The battery as last reported; a panel that has seen no report yet is waited for.
int PrintBattery(PanelBus& panel, bool json, std::chrono::seconds timeout) {
  const PanelState& state = panel.State();
  // A battery of zero or less counts as not yet reported; the wait then ends only when
  // batteryReports rises, bounded by timeout.
  if (state.battery <= 0 && !panel.WaitUntil([&state] { return state.batteryReports > 0; }, timeout)) {
    Say("the card did not answer while waiting for a battery report (time-out)");
    return kExitTimedOut;
  }
  std::fputs(FormatBattery(state.battery, json).c_str(), stdout);
  return kExitDone;
}

// The panel checks the battery too, and holds the machine awake while it writes.
int Flash(PanelBus& panel, const Job& job, const std::vector<std::uint8_t>& image, std::chrono::seconds timeout) {
  const PanelState& state = panel.State();
  // A non-positive battery reading is passed as unknown, leaving the decision to
  // BatteryAllowsWrite with job.force.
  if (!BatteryAllowsWrite(state.battery > 0 ? std::optional<double>(state.battery) : std::nullopt, job.force)) {
    return kExitCardError;
  }
  const bool terminal = isatty(STDERR_FILENO) != 0;
  BusArguments arguments;
  arguments.bytes = image;
  arguments.hasBytes = true;
  SayWriting();
  // The window shows 0% again once the card is gone: the last progress before is what was written.
  bool started = false;
  int percent = 0;
  const BusReply reply = panel.Call("Flash", arguments, timeout, [&](const PanelChange& change) {
    // started turns true once the panel reports Updating or Progress, so a NoCard reply before
    // that is handled as an ordinary error, not as an interrupted write.
    started = started || change.property == "Updating" || change.property == "Progress";
    // percent is only taken while the card is connected, so it keeps the last value seen before
    // the card went.
    if (change.property == "Progress" && state.connected) percent = state.progress;
    if (terminal && change.property == "Progress") DrawProgress(state.progress);
  });
  if (terminal) {
    if (reply.Ok()) DrawProgress(100);
    std::fputs("\n", stderr);
  }
  if (reply.error == "NoCard" && started) {
    SayWriteInterrupted(percent);
    return kExitNoCard;
  }
  const int status = Explain(reply);
  if (status == kExitDone) std::printf("firmware written: %zu bytes\n", image.size());
  return status;
}

bool SameAsPanel(const PanelState& state, const Assignment& assignment) {
  for (const auto& [name, value] : state.settings) {
    // The first setting bearing the field's name decides; a field the panel has not reported
    // counts as different and is sent.
    if (name == assignment.target.field->name) return value == assignment.value;
  }
  return false;
}

// apply leaves out what the card already holds, and sends nothing when that is everything.
int Set(PanelBus& panel, const Job& job, std::chrono::seconds timeout) {
  BusArguments arguments;
  for (const Assignment& assignment : job.assignments) {
    if (job.kind == Job::Kind::kApply && SameAsPanel(panel.State(), assignment)) continue;
    arguments.settings.emplace_back(std::string(assignment.target.field->name), assignment.value);
  }
  // Only apply skips the call, when every value already matches.
  if (arguments.settings.empty() && job.kind == Job::Kind::kApply) return kExitDone;
  return Explain(panel.Call("Set", arguments, timeout));
}

int Switch(PanelBus& panel, const char* method, bool on, std::chrono::seconds timeout) {
  BusArguments arguments;
  arguments.flag = on;
  return Explain(panel.Call(method, arguments, timeout));
}

int Play(PanelBus& panel, int effect, std::chrono::seconds timeout) {
  BusArguments arguments;
  arguments.number = static_cast<std::uint32_t>(effect);
  return Explain(panel.Call("PlayEffect", arguments, timeout));
}

}  // namespace

// The card check comes first for every kind, so no job runs before the panel holds the card's
// settings.
int RunJobOverBus(const Job& job, PanelBus& panel, TraceSink& trace, std::chrono::seconds timeout) {
  if (const int status = WaitForCard(panel, timeout); status != kExitDone) return status;
  const PanelState& state = panel.State();
  switch (job.kind) {
    case Job::Kind::kInfo:
      return PrintInfo(state, job.json);
    case Job::Kind::kGet:
      return PrintSettings(FieldValues(state.settings), job);
    case Job::Kind::kSave:
      return SaveProfile(FieldValues(state.settings), state.model, state.firmwareVersion, job);
    case Job::Kind::kSet:
    case Job::Kind::kApply:
      return Set(panel, job, timeout);
    case Job::Kind::kMix:
      return Switch(panel, "SetMix", job.value != 0, timeout);
    case Job::Kind::kCharge:
      return Switch(panel, "SetCharge", job.value != 0, timeout);
    case Job::Kind::kPlay:
      return Play(panel, job.value, timeout);
    case Job::Kind::kBattery:
      return PrintBattery(panel, job.json, timeout);
    case Job::Kind::kFlash:
      return Flash(panel, job, job.image, timeout);
    case Job::Kind::kCheckUpdate:
    case Job::Kind::kUpdate: {
      // The service is asked with the panel's copy of the card's versions.
      const UpdateTarget target{state.hardwareVersion, state.firmwareVersion,
                                [&](const std::vector<std::uint8_t>& image) { return Flash(panel, job, image, timeout); }};
      return CheckAndUpdate(job, target, trace, timeout);
    }
    case Job::Kind::kWatch:
      return WatchOverBus(panel, job.json);
    case Job::Kind::kFields:
    case Job::Kind::kHelp:
      // fields and help need no card here; they fall through to the usage status.
      break;
  }
  return kExitUsage;
}

}  // namespace t6::ctl
