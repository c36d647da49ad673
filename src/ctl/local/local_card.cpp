#include "ctl/local/local_card.h"

#include <poll.h>

#include <optional>

#include "core/card/outcome_text.h"
#include "ctl/text/record_text.h"
#include "ctl/local/sleep_inhibitor.h"
#include "ctl/text/terminal_text.h"

namespace t6::ctl {

namespace {

std::string Line(const std::string& text) { return "t6ctl: " + text + "\n"; }

// The card's going and its silence are told with what was waited for; the rest as the Card words
// it.
bool ToldWhileWaiting(CardRefusal refusal) {
  return refusal == CardRefusal::kTimedOut || refusal == CardRefusal::kCardGone;
}

}  // namespace

LocalCard::LocalCard(TraceSink& trace, std::chrono::milliseconds timeout)
    : trace_(trace), timeout_(timeout), card_(loop_, *this, trace) {
  card_.SetPatience(timeout_);
}

OpenResult LocalCard::OpenWhenFree(const std::string& address) {
  constexpr std::chrono::milliseconds kRetry{100};
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  lastProgress_ = std::chrono::steady_clock::now();
  for (;;) {
    OpenResult result = card_.Open(address, kStartModeAtStartup);
    if (result.status != OpenStatus::kBusy || std::chrono::steady_clock::now() + kRetry > deadline) return result;
    poll(nullptr, 0, static_cast<int>(kRetry.count()));
  }
}

void LocalCard::OnCardChanged(const CardState& state, const CardChanges& changes) {
  const auto now = std::chrono::steady_clock::now();
  if (changes.Has(CardChanges::kIdentity) || changes.Has(CardChanges::kSerial) || changes.Has(CardChanges::kRecords)) {
    lastProgress_ = now;
  }
  if (changes.Has(CardChanges::kStep) && !stepsReached_.test(state.step)) {
    stepsReached_.set(state.step);
    lastProgress_ = now;
  }
  if (observe_) observe_(state, changes);
}

LocalCard::End LocalCard::RunUntil(const std::function<bool()>& done, bool patient) {
  lastProgress_ = std::chrono::steady_clock::now();
  stepsReached_.reset();
  stepsReached_.set(card_.State().step);
  for (;;) {
    if (errors_.size() > errorsSeen_) return End::kCardError;
    if (done()) return End::kDone;
    if (!card_.State().connected) return End::kCardGone;
    const auto deadline = lastProgress_ + timeout_;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!patient && left.count() <= 0) return End::kTimedOut;
    loop_.RunOnce(patient ? std::chrono::milliseconds(1000) : left);
  }
}

AccessResult LocalCard::Explain(End end, const std::string& waitingFor) {
  AccessResult result;
  switch (end) {
    case End::kDone:
      break;
    case End::kTimedOut:
      result.refusal = CardRefusal::kTimedOut;
      result.said = Line("the card did not answer while " + waitingFor + " (time-out)");
      break;
    case End::kCardGone:
      result.refusal = CardRefusal::kCardGone;
      result.said = Line("the card was removed while " + waitingFor);
      break;
    case End::kCardError:
      result.refusal = CardRefusal::kCardError;
      for (; errorsSeen_ < errors_.size(); ++errorsSeen_) result.said += errors_[errorsSeen_] + "\n";
      break;
  }
  return result;
}

AccessResult LocalCard::WaitReady(Readiness need) {
  const CardState& state = card_.State();
  const End end = RunUntil([&] {
    if (need == Readiness::kIdentity) return state.identified;
    if (need == Readiness::kBattery) return state.batteryReports > 0;
    return state.received != RecordSet{};
  });
  return Explain(end, need == Readiness::kBattery ? "waiting for a battery report" : "bringing the link up");
}

// What t6ctl says of a command the Card turned down: a field of a record the card did not send is
// named with its record, as a user knows it; the rest in the Card's words.
AccessResult LocalCard::Refusal(const CardOutcome& outcome) const {
  AccessResult result;
  result.refusal = outcome.refusal;
  result.field = outcome.field;
  if (outcome.refusal == CardRefusal::kNotReported && outcome.field != nullptr) {
    result.said = Line("the card did not report its " + std::string(RecordTitle(outcome.field->record)) + " record, so " +
                       std::string(outcome.field->name) + " cannot be changed; nothing was sent");
    return result;
  }
  result.said = Line(TerminalText(OutcomeText(outcome, State())));
  return result;
}

// A command's end as t6ctl tells it: done, the card's going or silence while it waited for
// `waitingFor`, or the Card's refusal.
AccessResult LocalCard::Ended(const CardOutcome& outcome, const std::string& waitingFor) {
  if (outcome.Ok()) return {};
  if (!ToldWhileWaiting(outcome.refusal)) return Refusal(outcome);
  return Explain(outcome.refusal == CardRefusal::kTimedOut ? End::kTimedOut : End::kCardGone, waitingFor);
}

AccessResult LocalCard::Await(const std::function<void(CardDone)>& command, const std::string& waitingFor) {
  std::optional<CardOutcome> outcome;
  command([&outcome](const CardOutcome& ended) { outcome = ended; });
  const End end = RunUntil([&outcome] { return outcome.has_value(); }, true);
  if (end != End::kDone) return Explain(end, waitingFor);
  return Ended(*outcome, waitingFor);
}

AccessResult LocalCard::Set(const std::vector<FieldSetting>& settings, SetScope scope) {
  std::optional<CardOutcome> outcome;
  card_.Set(settings, scope, [&outcome](const CardOutcome& ended) { outcome = ended; });
  const End end = RunUntil([&outcome] { return outcome.has_value(); }, true);
  // The record on the card when the wait ended names what it was to take.
  const auto what = [&] {
    const auto record = outcome ? outcome->record : std::nullopt;
    return "waiting for it to take the " + std::string(RecordTitle(record.value_or(RecordKind::kReverb)));
  };
  if (end != End::kDone) return Explain(end, what());
  return Ended(*outcome, what());
}

AccessResult LocalCard::SetMix(bool on) {
  return Await([&](CardDone done) { card_.SetMix(on, std::move(done)); }, "waiting for it to take the stereo mix switch");
}

AccessResult LocalCard::SetCharge(bool on) {
  return Await([&](CardDone done) { card_.SetCharge(on, std::move(done)); }, "waiting for it to take the charging switch");
}

AccessResult LocalCard::PlayEffect(int effect) {
  return Await([&](CardDone done) { card_.PlayEffect(effect, std::move(done)); }, "waiting for it to take the effect to play");
}

AccessResult LocalCard::Flash(const std::vector<std::uint8_t>& image, bool force, const std::function<void()>& started,
                              const std::function<void(int)>& progress) {
  std::optional<CardOutcome> outcome;
  std::optional<SleepInhibitor> awake;
  int percent = 0;
  FlashOptions options{force, [&] {
                         awake.emplace(SleepInhibitor::Take("t6ctl", trace_));
                         if (started) started();
                       }};
  // t6ctl ends when it gives up; a panel goes on sending while the card is there.
  options.endWhenSilent = true;
  observe_ = [&](const CardState& state, const CardChanges& changes) {
    if (!changes.Has(CardChanges::kProgress) || !state.write) return;
    percent = state.write->percent;
    if (progress) progress(state.write->percent);
  };
  card_.Flash(image, options, [&outcome](const CardOutcome& ended) { outcome = ended; });
  RunUntil([&outcome] { return outcome.has_value(); }, true);
  observe_ = {};
  // An error the card reported ends the write as the Card judged it, told in the card's words.
  std::string cardSaid;
  for (; errorsSeen_ < errors_.size(); ++errorsSeen_) cardSaid += errors_[errorsSeen_] + "\n";
  if (!outcome) {
    CardOutcome ended;
    ended.refusal = cardSaid.empty() ? CardRefusal::kCardGone : CardRefusal::kCardError;
    outcome = ended;
  }
  AccessResult result = WriteEnded(*outcome, cardSaid, percent);
  result.percent = percent;
  result.started = outcome->writeStarted;
  return result;
}

// A card gone from a write that started may hold part of the image: the command says so. Before
// it started, the write could only have been waiting for the card's first battery report.
AccessResult LocalCard::WriteEnded(const CardOutcome& outcome, const std::string& cardSaid, int percent) {
  AccessResult result;
  result.refusal = outcome.refusal;
  if (outcome.refusal == CardRefusal::kCardGone && outcome.writeStarted) return result;
  if (outcome.refusal == CardRefusal::kCardError) {
    result.said = cardSaid.empty() ? outcome.text + "\n" : cardSaid;
    return result;
  }
  if (outcome.refusal == CardRefusal::kAnsweredEarly) {
    result.said = Line(EarlyAnswerText(outcome));
    return result;
  }
  const std::string writing = "writing the firmware (" + std::to_string(percent) + "%)";
  return Ended(outcome, outcome.writeStarted ? writing : "waiting for a battery report");
}

// Quiet spells are not the card's going: following goes on until it is gone.
AccessResult LocalCard::Follow(const Observer& observe) {
  observe_ = observe;
  while (card_.State().connected) loop_.RunOnce(std::chrono::milliseconds(1000));
  observe_ = {};
  AccessResult result;
  result.refusal = CardRefusal::kCardGone;
  return result;
}

}  // namespace t6::ctl
