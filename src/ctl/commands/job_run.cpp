/*
 * Runs a prepared Job against a CardAccess and turns each outcome into an exit status. RunJob
 * first waits for the readiness the job needs, then dispatches by kind. Printing commands read the
 * CardState. set, toggle and apply resolve steps and flips against the card's values before a
 * single Set call. flash and update both go through FlashImage. Failures from CardAccess are
 * printed by Report and mapped through ExitStatusFor, with kExitCardError for refusals its table
 * lacks. Kinds this switch does not run return kExitUsage.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/profile/profile_folder.h"
#include "core/profile/profile_text.h"
#include "ctl/system/atomic_file.h"
#include "ctl/access/card_access.h"
#include "ctl/commands/exit_status.h"
#include "ctl/text/card_text.h"
#include "ctl/commands/job.h"
#include "ctl/commands/profile.h"
#include "ctl/text/terminal_text.h"
#include "ctl/commands/watch.h"
#include "ctl/commands/write_guard.h"

namespace t6::ctl {

// Messages go to standard error, so standard output carries only a command's result, such as
// info's text or get's JSON.
void Say(const std::string& text) { std::fputs(("t6ctl: " + text + "\n").c_str(), stderr); }

void SayFor(std::string_view command, const std::string& text) {
  std::fputs(("t6ctl " + std::string(command) + ": " + text + "\n").c_str(), stderr);
}

namespace {

// A refusal that has no entry in ExitStatusFor's table counts as a card error.
int StatusOf(CardRefusal refusal) { return ExitStatusFor(refusal).value_or(kExitCardError); }

// Says why a command failed, in the words of the path it took; the exit status.
int Report(const AccessResult& result) {
  // The access path's text is printed as it is, with no newline added.
  std::fputs(result.said.c_str(), stderr);
  return StatusOf(result.refusal);
}

int PrintInfo(const CardState& state, bool json) {
  const CardTexts& texts = state.identity;
  // The six identity texts are copied in the order FormatInfo takes them.
  const IdentityTexts shown = {texts.name,         texts.model,           texts.manufacturer,
                               texts.serialNumber, texts.firmwareVersion, texts.hardwareVersion};
  std::fputs(FormatInfo(shown, json).c_str(), stdout);
  return kExitDone;
}

int PrintBattery(const CardState& state, bool json) {
  // A card that reported no voltage prints 0 here rather than failing.
  std::fputs(FormatBattery(state.batteryVolts.value_or(0), json).c_str(), stdout);
  return kExitDone;
}

// The field as the user named it; a profile's field by its name.
std::string NameTyped(const Job& job, const FieldInfo& field) {
  // Assignments read from a profile have an empty typed name, so they fall back to the field's own
  // name.
  for (const Assignment& assignment : job.assignments) {
    if (assignment.target.field == &field && !assignment.typed.empty()) return assignment.typed;
  }
  return std::string(field.name);
}

// A step or a flip becomes a value from the card's own; a step stops at the field's range, and
// says so. False when the card did not report a field that needs its value.
bool Resolve(const Job& job, const CardState& state, std::vector<FieldSetting>& settings) {
  for (const Assignment& assignment : job.assignments) {
    const FieldInfo& field = *assignment.target.field;
    // Absolute values are sent as given and need no value from the card; only steps and flips read
    // it.
    if (assignment.change == Assignment::Change::kTo) {
      settings.push_back({&field, assignment.value});
      continue;
    }
    if (!state.Reported(field)) {
      SayFor(job.command, "the card did not report " + assignment.typed + ", so it cannot be changed from its value; nothing was sent");
      return false;
    }
    const int now = state.records.ValueOf(field);
    // For example, a flip turns 1 into 0. A step of +3 from 8 on a field with max 10 wants 11, is
    // clamped to 10, and reports the top of its range.
    const int wanted = assignment.change == Assignment::Change::kFlip ? 1 - now : now + assignment.step;
    const int value = std::clamp(wanted, static_cast<int>(field.min), static_cast<int>(field.max));
    if (value != wanted) {
      const NamedField& named = assignment.target;
      SayFor(job.command, assignment.typed + " stops at " + std::to_string(named.Shown(value)) + ", the " +
                              (value == field.max ? "top" : "bottom") + " of its range " + RangeText(named));
    }
    // After the clamp the value lies within the field's min..max, and it is narrowed to a byte for
    // FieldSetting.
    settings.push_back({&field, static_cast<std::uint8_t>(value)});
  }
  return true;
}

// set sends every record it names; apply only the records whose values differ from the card's.
int SetFields(const Job& job, CardAccess& card) {
  // apply sends only the records whose values differ; set and toggle send every record they name.
  const SetScope scope = job.kind == Job::Kind::kApply ? SetScope::kChangedRecords : SetScope::kNamedRecords;
  std::vector<FieldSetting> settings;
  // Resolve has already said why it failed, and nothing was sent.
  if (!Resolve(job, card.State(), settings)) return kExitCardError;
  // A profile of no fields asks nothing of the card.
  if (settings.empty()) return kExitDone;
  const AccessResult result = card.Set(settings, scope);
  // A field the firmware lacks gets its own message, with the name as typed and the firmware it
  // needs; other refusals go through Report.
  if (result.refusal == CardRefusal::kNotInFirmware && result.field != nullptr) {
    SayFor(job.command, NameTyped(job, *result.field) + " is not known to firmware " +
                            TerminalText(card.State().identity.firmwareVersion) + ": it needs " +
                            FirmwareAboveText(result.field->firmwareAbove) + " or later");
    return StatusOf(result.refusal);
  }
  return Report(result);
}

// info waits for identity only and battery for the voltage only; every other kind, flash and watch
// included, waits for the records.
Readiness ReadinessFor(Job::Kind kind) {
  if (kind == Job::Kind::kInfo) return Readiness::kIdentity;
  if (kind == Job::Kind::kBattery) return Readiness::kBattery;
  return Readiness::kRecords;
}

}  // namespace

std::vector<FieldValue> ReportedFieldValues(const CardState& state) {
  std::vector<FieldValue> values;
  // Values keep the order of ReportedFields.
  for (const FieldInfo* field : state.ReportedFields()) values.push_back({field, state.records.ValueOf(*field)});
  return values;
}

int PrintSettings(const std::vector<FieldValue>& values, const Job& job) {
  // With no names given, every reported value is shown. With names, they are shown in the asked
  // order, and the first one missing fails before anything is printed.
  std::vector<ShownValue> shown = job.fields.empty() ? ShownValues(values, job.english) : std::vector<ShownValue>();
  for (const AskedField& asked : job.fields) {
    const auto found = std::find_if(values.begin(), values.end(),
                                    [&asked](const FieldValue& value) { return value.field == asked.named.field; });
    if (found == values.end()) {
      Say("the card did not report " + asked.typed);
      return kExitCardError;
    }
    shown.push_back(ShownAsAsked(asked, found->value, job.english));
  }
  std::fputs((job.json ? FormatJson(shown) : FormatLines(shown)).c_str(), stdout);
  return kExitDone;
}

int SaveProfile(const CardState& state, const Job& job) {
  const std::string text = CardProfileText(state, job.english);
  std::string error;
  // profileFolder is set only when the path named a profile rather than a file.
  const bool written = job.profileFolder.empty() ? ReplaceFile(job.path, text, error)
                                                 : WriteNamedProfile(job.profileFolder, job.path, text, error);
  if (written) return kExitDone;
  // A file that cannot be written is the command line's fault, not the card's.
  SayFor(job.command, TerminalText(error));
  return kExitUsage;
}

void DrawProgress(int percent) {
  constexpr int kWidth = 40;
  // For example, at 50 percent 20 of the 40 cells are '#' and 20 are spaces; the leading '\r'
  // redraws the same line.
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), percent);
  std::fflush(stderr);
}

int FlashImage(const Job& job, const std::vector<std::uint8_t>& image, CardAccess& card) {
  // The bar and its closing newline are drawn only on a terminal, so redirected standard error
  // gets no carriage-return lines.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  bool begun = false;
  const AccessResult result = card.Flash(
      image, job.force,
      [&begun] {
        // begun marks that writing started, so the newline after the bar is printed only once the
        // bar could have been drawn.
        begun = true;
        SayWriting();
      },
      terminal ? std::function<void(int)>(DrawProgress) : std::function<void(int)>());
  // The Card's own progress ends at 100 once the card has every block: the bar needs no last
  // drawing of its own.
  if (terminal && begun) std::fputs("\n", stderr);
  // A card lost after writing began gets the interrupted-write message with how far it got, and
  // exits kExitNoCard instead of going through Report.
  if (result.refusal == CardRefusal::kCardGone && result.started) {
    SayWriteInterrupted(result.percent);
    return kExitNoCard;
  }
  if (!result.Ok()) return Report(result);
  std::printf("firmware written: %zu bytes\n", image.size());
  return kExitDone;
}

int RunJob(const Job& job, CardAccess& card, std::chrono::seconds timeout) {
  // A card that never becomes ready for this kind ends the job with Report before anything else
  // runs.
  if (const AccessResult ready = card.WaitReady(ReadinessFor(job.kind)); !ready.Ok()) return Report(ready);
  const CardState& state = card.State();
  switch (job.kind) {
    case Job::Kind::kInfo:
      return PrintInfo(state, job.json);
    case Job::Kind::kGet:
      return PrintSettings(ReportedFieldValues(state), job);
    case Job::Kind::kSave:
      return SaveProfile(state, job);
    case Job::Kind::kSet:
    case Job::Kind::kToggle:
    case Job::Kind::kApply:
      return SetFields(job, card);
    case Job::Kind::kMix:
      return Report(card.SetMix(job.value != 0));
    case Job::Kind::kCharge:
      return Report(card.SetCharge(job.value != 0));
    case Job::Kind::kPlay:
      return Report(card.PlayEffect(job.value));
    case Job::Kind::kBattery:
      return PrintBattery(state, job.json);
    case Job::Kind::kWatch:
      return Watch(card, job);
    case Job::Kind::kFlash:
      return FlashImage(job, job.image, card);
    case Job::Kind::kCheckUpdate:
    case Job::Kind::kUpdate: {
      const CardTexts& identity = state.identity;
      // The flash function captures job and card by reference; CheckAndUpdate calls it while both
      // are still alive.
      const UpdateTarget target{identity.hardwareVersion, identity.firmwareVersion,
                                [&](const std::vector<std::uint8_t>& image) { return FlashImage(job, image, card); }};
      return CheckAndUpdate(job, target, card.Trace(), timeout);
    }
    case Job::Kind::kFields:
    case Job::Kind::kHelp:
    case Job::Kind::kList:
    case Job::Kind::kProfiles:
      break;
  }
  // Reached only by the kinds this switch does not run.
  return kExitUsage;
}

}  // namespace t6::ctl
