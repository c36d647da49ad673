/*
 * Runs a Job on a card over its own link. RunJob starts the link and waits until the session has
 * what the job needs: the identity for info, a battery report for battery, the records for
 * everything else. It then dispatches on the kind. Reads print from the engine's state, and each
 * change sends one command through SendAndWait, which waits for the engine to return to idle.
 * Explain turns each way a wait ends into an exit status and a message; flash and the update path
 * share one write with its battery check and progress bar.
 */
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/net/text_encoding.h"
#include "core/update/battery_check.h"
#include "core/update/update_checksum.h"
#include "ctl/atomic_file.h"
#include "ctl/card_session.h"
#include "ctl/card_text.h"
#include "ctl/job.h"
#include "ctl/profile.h"
#include "ctl/sleep_inhibitor.h"
#include "ctl/terminal_text.h"
#include "ctl/watch.h"
#include "ctl/write_guard.h"

namespace t6::ctl {

// Every message goes to standard error with the program's prefix, keeping standard output for
// results.
void Say(const std::string& text) { std::fputs(("t6ctl: " + text + "\n").c_str(), stderr); }

namespace {

// Turns how a wait ended into the exit status, telling the user what happened.
int Explain(SessionEnd end, CardSession& session, const std::string& waitingFor) {
  switch (end) {
    case SessionEnd::kDone:
      return kExitDone;
    case SessionEnd::kTimedOut:
      Say("the card did not answer while " + waitingFor + " (time-out)");
      return kExitTimedOut;
    case SessionEnd::kCardGone:
      Say("the card was removed while " + waitingFor);
      return kExitNoCard;
    case SessionEnd::kCardError:
      // A card error prints each of the session's own error texts rather than one summary line.
      for (const auto& text : session.Errors()) std::fprintf(stderr, "%s\n", text.c_str());
      return kExitCardError;
  }
  // Reached only for a value outside the four listed ends.
  return kExitCardError;
}

std::size_t AdvancedLength(const mfi& engine) {
  // The advanced record's length depends on firmware: above kVersionFullAdvanced it is the whole
  // AdvancedParams, otherwise kAdvancedParamsShortLength.
  return engine.FirmwareVersionAbove(kVersionFullAdvanced) ? sizeof(AdvancedParams) : kAdvancedParamsShortLength;
}

CardRecords Received(const mfi& engine) {
  return {engine.ReceivedReverb(), engine.ReceivedAdvanced(), engine.ReceivedTexiao()};
}

// The records the card sent in this link; the engine's copies of the others are not the card's.
RecordSet ReceivedKinds(const mfi& engine) {
  RecordSet kinds;
  for (const RecordKind kind : kRecordKinds) kinds[static_cast<std::size_t>(kind)] = engine.RecordReceived(kind);
  return kinds;
}

bool FirmwareHas(const mfi& engine, const FieldRef& target) {
  const int above = FirmwareAbove(target);
  // A field needing no particular firmware (0) is always present.
  return above == 0 || engine.FirmwareVersionAbove(above);
}

int PrintInfo(const mfi& engine, bool json) {
  const CardIdentity& identity = engine.Identity();
  IdentityTexts texts;
  // Each identity text goes through GbkToUtf8 before formatting.
  for (std::size_t id = 0; id < CardIdentity::kCount; ++id) texts[id] = GbkToUtf8(identity.texts[id]);
  std::fputs(FormatInfo(texts, json).c_str(), stdout);
  return kExitDone;
}

int PrintBattery(const mfi& engine, bool json) {
  const auto volts = BatteryVolts(engine.BatteryText());
  // JSON needs a number; when the battery text yields no voltage, even the JSON request prints the
  // raw text.
  if (json && volts) {
    std::fputs(FormatBattery(*volts, true).c_str(), stdout);
  } else {
    std::printf("%s\n", engine.BatteryText().c_str());
  }
  return kExitDone;
}

// Sends one command and waits for the card to take it.
int SendAndWait(CardSession& session, const std::function<void(mfi&)>& send, const std::string& what) {
  send(session.Engine());
  // Done means the engine's step is back at kStepIdle; the wait can also end by time-out, card
  // removal or card error, each reported through Explain.
  return Explain(session.RunUntil([&session] { return session.Engine().CurrentStep() == kStepIdle; }), session,
                 "waiting for it to take " + what);
}

// Applies the assignments to `records`; the records changed, or for `onlyDiffering` false, named.
RecordSet Touched(const std::vector<Assignment>& assignments, CardRecords& records, bool onlyDiffering) {
  const CardRecords before = records;
  RecordSet touched{};
  for (const Assignment& assignment : assignments) {
    Apply(assignment, records);
    // The comparison is against the copy taken before all assignments, so with onlyDiffering a
    // record whose assigned values the card already holds stays unmarked.
    const bool differs = ValueOf(assignment.target, records) != ValueOf(assignment.target, before);
    if (differs || !onlyDiffering) touched[static_cast<std::size_t>(assignment.target.kind)] = true;
  }
  return touched;
}

// Everything is checked before anything is sent: a record is written whole, so a field of a
// record the card did not send would write the engine's zeros over the card's other settings.
int CheckAssignments(const Job& job, const mfi& engine) {
  for (const Assignment& assignment : job.assignments) {
    // The firmware check runs as a separate first pass, so an unknown field is a usage error even
    // when its record is missing too.
    if (FirmwareHas(engine, assignment.target)) continue;
    Say(std::string(assignment.target.field->name) + " is not known to firmware " +
        TerminalText(GbkToUtf8(engine.Identity().firmwareVersion())));
    return kExitUsage;
  }
  for (const Assignment& assignment : job.assignments) {
    if (engine.RecordReceived(assignment.target.kind)) continue;
    Say("the card did not report its " + std::string(RecordTitle(assignment.target.kind)) + " record, so " +
        std::string(assignment.target.field->name) + " cannot be changed; nothing was sent");
    return kExitCardError;
  }
  return kExitDone;
}

// set sends every record it names; apply only the records whose values differ from the card's.
int SetFields(const Job& job, CardSession& session) {
  mfi& engine = session.Engine();
  if (const int refused = CheckAssignments(job, engine); refused != kExitDone) return refused;
  CardRecords records = Received(engine);
  const RecordSet touched = Touched(job.assignments, records, job.kind == Job::Kind::kApply);
  const auto what = [](RecordKind kind) { return "the " + std::string(RecordTitle(kind)); };
  int status = kExitDone;
  // The three records go out one at a time in this order, each waiting for idle; the first failure
  // stops the rest, so earlier records may already be written.
  if (status == kExitDone && touched[0]) {
    status = SendAndWait(session, [&](mfi& e) { e.SetPara(records.reverb); }, what(RecordKind::kReverb));
  }
  if (status == kExitDone && touched[1]) {
    status = SendAndWait(session, [&](mfi& e) { e.SetAdvanced(records.advanced); }, what(RecordKind::kAdvanced));
  }
  if (status == kExitDone && touched[2]) {
    status = SendAndWait(session, [&](mfi& e) { e.SetTexiao(records.texiao); }, what(RecordKind::kTexiao));
  }
  return status;
}

}  // namespace

std::vector<FieldValue> ReceivedFieldValues(const mfi& engine) {
  return FieldValues(Received(engine), ReceivedKinds(engine), AdvancedLength(engine));
}

int PrintSettings(const std::vector<FieldValue>& values, const Job& job) {
  // With no fields named, every value is shown; a named field missing from the reported values
  // ends with a card error before anything prints.
  const auto shown = job.fields.empty() ? values : Selected(values, job.fields);
  for (const FieldRef& wanted : job.fields) {
    if (!Selected(shown, {wanted}).empty()) continue;
    Say("the card did not report " + std::string(wanted.field->name));
    return kExitCardError;
  }
  std::fputs((job.json ? FormatJson(shown, job.english) : FormatLines(shown, job.english)).c_str(), stdout);
  return kExitDone;
}

int SaveProfile(const std::vector<FieldValue>& values, const std::string& model, const std::string& firmware,
                const Job& job) {
  std::string error;
  // When ReplaceFile fails, its message is printed and the job ends as a card error.
  if (ReplaceFile(job.path, ProfileText(values, model, firmware, job.english), error)) return kExitDone;
  Say(TerminalText(error));
  return kExitCardError;
}

void DrawProgress(int percent) {
  constexpr int kWidth = 40;
  // The bar is 40 cells wide: 55% fills 55*40/100 = 22 cells with # and leaves 18 blank, and \r
  // redraws it in place.
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), percent);
  std::fflush(stderr);
}

int FlashImage(const Job& job, const std::vector<std::uint8_t>& image, CardSession& session) {
  mfi& engine = session.Engine();
  // A voltage is given only once the session has seen a battery report; otherwise
  // BatteryAllowsWrite gets no value and decides with job.force.
  const auto volts = session.BatteryReported() ? BatteryVolts(engine.BatteryText()) : std::nullopt;
  if (!BatteryAllowsWrite(volts, job.force)) return kExitCardError;
  const bool terminal = isatty(STDERR_FILENO) != 0;
  if (terminal) session.OnProgress(DrawProgress);
  // The inhibitor is held as a local until the function returns, across the whole write.
  const SleepInhibitor awake = SleepInhibitor::Take("t6ctl", session.Trace());
  SayWriting();
  session.StartUpdate(image, UpdateChecksum(image));
  // Waiting stops on UpdateDone or UpdateOverAnswered; the second without the first means the card
  // answered without confirming, which is handled below with its status byte.
  const SessionEnd end = session.RunUntil([&] { return session.UpdateDone() || session.UpdateOverAnswered(); });
  if (terminal) {
    if (session.UpdateDone()) DrawProgress(100);
    std::fputs("\n", stderr);
  }
  // Removal gets its own message with the percent reached, before the general Explain.
  if (end == SessionEnd::kCardGone) {
    SayWriteInterrupted(engine.ProgressPercent());
    return kExitNoCard;
  }
  const int status = Explain(end, session, "writing the firmware (" + std::to_string(engine.ProgressPercent()) + "%)");
  if (status != kExitDone) return status;
  if (!session.UpdateDone()) {
    char text[96];
    std::snprintf(text, sizeof text, "the card did not confirm the written image (status 0x%02x)",
                  static_cast<unsigned>(*engine.UpdateOverStatus()));
    Say(text);
    return kExitCardError;
  }
  std::printf("firmware written: %zu bytes\n", image.size());
  return kExitDone;
}

int RunJob(const Job& job, CardSession& session, std::chrono::seconds timeout) {
  session.StartLink();
  // info and battery end the wait on the identity or a battery report, without waiting for the
  // records.
  const bool identityOnly = job.kind == Job::Kind::kInfo;
  const bool batteryOnly = job.kind == Job::Kind::kBattery;
  const SessionEnd ready = session.RunUntil([&] {
    if (identityOnly) return session.Identified();
    if (batteryOnly) return session.BatteryReported();
    return session.RecordsReceived();
  });
  const int status =
      Explain(ready, session, batteryOnly ? "waiting for a battery report" : "bringing the link up");
  if (status != kExitDone) return status;

  mfi& engine = session.Engine();
  switch (job.kind) {
    case Job::Kind::kInfo:
      return PrintInfo(engine, job.json);
    case Job::Kind::kGet:
      return PrintSettings(ReceivedFieldValues(engine), job);
    case Job::Kind::kSave:
      return SaveProfile(ReceivedFieldValues(engine), GbkToUtf8(engine.Identity().model()),
                         GbkToUtf8(engine.Identity().firmwareVersion()), job);
    case Job::Kind::kSet:
    case Job::Kind::kApply:
      return SetFields(job, session);
    case Job::Kind::kMix:
      return SendAndWait(session, [&](mfi& e) { e.SetMix(job.value); }, "the stereo mix switch");
    case Job::Kind::kCharge:
      return SendAndWait(session, [&](mfi& e) { e.SetCharge(job.value); }, "the charging switch");
    case Job::Kind::kPlay:
      return SendAndWait(session, [&](mfi& e) { e.TryListen(job.value); }, "the effect to play");
    case Job::Kind::kBattery:
      return PrintBattery(engine, job.json);
    case Job::Kind::kWatch:
      return WatchCard(session, job.json);
    case Job::Kind::kFlash:
      return FlashImage(job, job.image, session);
    case Job::Kind::kCheckUpdate:
    case Job::Kind::kUpdate: {
      const CardIdentity& identity = engine.Identity();
      // The update's writer is FlashImage on this session, so check-update and update share
      // flash's checks and progress.
      const UpdateTarget target{identity.hardwareVersion(), identity.firmwareVersion(),
                                [&](const std::vector<std::uint8_t>& image) { return FlashImage(job, image, session); }};
      return CheckAndUpdate(job, target, session.Trace(), timeout);
    }
    case Job::Kind::kFields:
    case Job::Kind::kHelp:
      // fields and help need no card and end with the usage status here.
      break;
  }
  return kExitUsage;
}

}  // namespace t6::ctl
