#include <algorithm>

#include "core/card/card_impl.h"

namespace t6 {

CardOutcome RefusedOutcome(CardRefusal refusal, const FieldInfo* field, std::int64_t value) {
  CardOutcome outcome;
  outcome.refusal = refusal;
  outcome.field = field;
  outcome.value = value;
  return outcome;
}

namespace {

bool InRange(const FieldSetting& setting) {
  return setting.value >= setting.field->min && setting.value <= setting.field->max;
}

// What is wrong with the values whatever card is there.
std::optional<CardOutcome> CheckSettings(const std::vector<FieldSetting>& settings) {
  if (settings.empty()) return RefusedOutcome(CardRefusal::kNoField);
  for (const FieldSetting& setting : settings) {
    if (setting.field == nullptr) return RefusedOutcome(CardRefusal::kNoField);
    if (!InRange(setting)) return RefusedOutcome(CardRefusal::kOutOfRange, setting.field, setting.value);
  }
  return std::nullopt;
}

// The records a set writes, in record order.
std::deque<RecordKind> RecordsToWrite(const FieldTable& table, const std::vector<FieldSetting>& settings,
                                      SetScope scope, const CardRecords& before, const CardRecords& after) {
  std::deque<RecordKind> kinds;
  for (const RecordKind kind : table.Records()) {
    const bool named = std::any_of(settings.begin(), settings.end(),
                                   [kind](const FieldSetting& setting) { return setting.field->record == kind; });
    const auto was = before.Bytes(kind);
    const bool changed = !std::equal(was.begin(), was.end(), after.Bytes(kind).begin());
    if (named && (scope == SetScope::kNamedRecords || changed)) kinds.push_back(kind);
  }
  return kinds;
}

// The step that writes a record.
std::uint8_t SetStep(RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      return kStepSetPara;
    case RecordKind::kAdvanced:
      return kStepSetAdvanced;
    case RecordKind::kTexiao:
      return kStepSetTexiao;
  }
  return kStepIdle;
}

}  // namespace

// What is wrong whatever the card answers is said at once, and so is a firmware write under way:
// a command queued behind it would wait for minutes.
void Card::Impl::Enqueue(Command command) {
  std::optional<CardOutcome> refusal;
  if (command.kind == Kind::kSet) refusal = CheckSettings(command.settings);
  if (command.kind == Kind::kFlash) {
    if (CardOutcome checked = CheckImage(command.image); !checked.Ok()) refusal = std::move(checked);
  }
  // A write waiting for the card's battery report is under way as much as one that runs.
  const bool writing = state.write || (active && active->kind == Kind::kFlash) ||
                       std::any_of(queue.begin(), queue.end(), [](const Command& queued) { return queued.kind == Kind::kFlash; });
  if (!refusal && asleep) refusal = RefusedOutcome(CardRefusal::kAsleep);
  if (!refusal && writing) refusal = RefusedOutcome(CardRefusal::kBusy);
  if (refusal) {
    if (command.done) command.done(*refusal);
    return;
  }
  queue.push_back(std::move(command));
  if (!active && depth == 0) StartNext();
}

int Card::Impl::PendingValue(const FieldInfo& field) const {
  int value = active && active->kind == Kind::kSet ? target.ValueOf(field) : state.records.ValueOf(field);
  for (const Command& command : queue) {
    if (command.kind != Kind::kSet) continue;
    for (const FieldSetting& setting : command.settings) {
      if (setting.field == &field) value = setting.value;
    }
  }
  return value;
}

// A set the card has not acknowledged by the time it would be sent again gives way to the sets
// of its record queued behind it: the resend carries their newest values, so that a slider moved
// over a card slow to answer sends the first value and then only the last, never each value it
// passed on the way. A card that answers at once takes one record per set. The sets folded in end
// as the one on the card does.
bool Card::Impl::FoldQueuedSets() {
  if (!active || active->kind != Kind::kSet || !awaiting || !sending || !recordsLeft.empty()) return false;
  // Only the record's own step is resent in its place: a link being brought up again goes first.
  if (engine.CurrentStep() != SetStep(*sending)) return false;
  bool folded = false;
  while (!queue.empty() && queue.front().kind == Kind::kSet) {
    Command& next = queue.front();
    const bool reported = std::all_of(next.settings.begin(), next.settings.end(),
                                      [this](const FieldSetting& setting) { return state.Reported(*setting.field); });
    if (!reported) break;
    CardRecords newer = target;
    for (const FieldSetting& setting : next.settings) {
      newer.Bytes(setting.field->record)[setting.field->byte] = static_cast<std::uint8_t>(setting.value);
    }
    const std::deque<RecordKind> kinds = RecordsToWrite(*state.table, next.settings, next.scope, target, newer);
    if (kinds.size() > 1 || (kinds.size() == 1 && kinds.front() != *sending)) break;
    const bool sameRecord = std::all_of(next.settings.begin(), next.settings.end(),
                                        [this](const FieldSetting& setting) { return setting.field->record == *sending; });
    if (!sameRecord) break;
    target = newer;
    active->done = [older = std::move(active->done), newest = std::move(next.done)](const CardOutcome& outcome) {
      if (older) older(outcome);
      if (newest) newest(outcome);
    };
    queue.pop_front();
    folded = true;
  }
  if (!folded) return false;
  recordsLeft.push_front(*sending);
  return true;
}

void Card::Impl::StartNext() {
  while (!active && !queue.empty()) {
    active = std::move(queue.front());
    queue.pop_front();
    awaiting = awaitingBattery = writeBegun = false;
    recordsLeft.clear();
    writeError.reset();
    sending.reset();
    ++depth;
    std::optional<CardOutcome> refusal = Begin();
    --depth;
    if (refusal) Finish(std::move(*refusal));
    Settle();
  }
}

// The card is asked only when it can take the command; each refusal says what it lacks.
std::optional<CardOutcome> Card::Impl::Begin() {
  if (!state.connected) return RefusedOutcome(CardRefusal::kNoCard);
  if (asleep) return RefusedOutcome(CardRefusal::kAsleep);
  if (state.write) return RefusedOutcome(CardRefusal::kBusy);
  if (active->kind == Kind::kSet) return BeginSet();
  if (!engine.ParamsReceived()) return RefusedOutcome(CardRefusal::kNotReported);
  switch (active->kind) {
    case Kind::kMix:
      state.stereoMix = active->value;
      changes.parts |= CardChanges::kSwitches;
      engine.SetMix(active->value);
      break;
    case Kind::kCharge:
      state.charging = active->value;
      changes.parts |= CardChanges::kSwitches;
      engine.SetCharge(active->value);
      break;
    case Kind::kPlay:
      engine.TryListen(active->value);
      break;
    case Kind::kFlash:
      return BeginFlash();
    case Kind::kSet:
      break;
  }
  return AwaitAcknowledgement();
}

// Every field is checked before anything is sent: a record is written whole, so a field of a
// record the card did not send would write the engine's zeros over the card's other settings.
std::optional<CardOutcome> Card::Impl::BeginSet() {
  for (const FieldSetting& setting : active->settings) {
    if (!state.FirmwareKnows(*setting.field)) return RefusedOutcome(CardRefusal::kNotInFirmware, setting.field, setting.value);
  }
  for (const FieldSetting& setting : active->settings) {
    if (!Contains(state.received, setting.field->record)) {
      return RefusedOutcome(CardRefusal::kNotReported, setting.field, setting.value);
    }
  }
  // Taken from the records as they are now, so that a set queued behind another keeps its changes.
  target = state.records;
  for (const FieldSetting& setting : active->settings) {
    target.Bytes(setting.field->record)[setting.field->byte] = static_cast<std::uint8_t>(setting.value);
  }
  recordsLeft = RecordsToWrite(*state.table, active->settings, active->scope, state.records, target);
  if (recordsLeft.empty()) return CardOutcome{};
  return SendNextRecord();
}

std::optional<CardOutcome> Card::Impl::SendNextRecord() {
  const RecordKind kind = recordsLeft.front();
  recordsLeft.pop_front();
  sending = kind;
  const CardRecords before = state.records;
  const auto bytes = target.Bytes(kind);
  std::copy(bytes.begin(), bytes.end(), state.records.Bytes(kind).begin());
  NoteRecordChange(kind, before);
  switch (kind) {
    case RecordKind::kReverb:
      engine.SetPara(state.records.reverb);
      break;
    case RecordKind::kAdvanced:
      engine.SetAdvanced(state.records.advanced);
      break;
    case RecordKind::kTexiao:
      engine.SetTexiao(state.records.texiao);
      break;
  }
  return AwaitAcknowledgement();
}

// A command the engine took leaves it in a step of its own until the card acknowledges it.
std::optional<CardOutcome> Card::Impl::AwaitAcknowledgement() {
  if (engine.CurrentStep() == kStepIdle) return RefusedOutcome(CardRefusal::kOutOfRange);
  awaiting = true;
  stepsReached.reset();
  stepsReached.set(engine.CurrentStep());
  toldStep = state.step = engine.CurrentStep();
  changes.parts |= CardChanges::kStep;
  patienceTimer->Start(patience);
  return std::nullopt;
}

void Card::Impl::MarkMovedOn() {
  if (!awaiting) return;
  patienceTimer->Start(patience);
  if (!state.write || !state.write->silent) return;
  state.write->silent = false;
  changes.parts |= CardChanges::kWrite;
}

// Called after each engine call while a command is active.
void Card::Impl::MoveCommandOn() {
  if (!awaiting) return;
  if (active->kind == Kind::kFlash) {
    if (!errors.empty() && !writeError) writeError = errors.front();
    if (auto verdict = WriteVerdict()) Finish(std::move(*verdict));
    return;
  }
  if (engine.CurrentStep() != kStepIdle) return;
  awaiting = false;
  if (recordsLeft.empty()) {
    Finish(CardOutcome{});
    return;
  }
  ++depth;
  std::optional<CardOutcome> refusal = SendNextRecord();
  --depth;
  if (refusal) Finish(std::move(*refusal));
}

void Card::Impl::Finish(CardOutcome outcome) {
  patienceTimer->Stop();
  batteryTimer->Stop();
  awaiting = awaitingBattery = false;
  recordsLeft.clear();
  if (active && active->kind == Kind::kFlash && state.write) {
    state.write.reset();
    changes.parts |= CardChanges::kWrite;
  }
  if (active && active->kind == Kind::kSet) outcome.record = sending;
  if (active && active->kind == Kind::kFlash) outcome.writeStarted = writeBegun;
  sending.reset();
  writeBegun = false;
  CardDone done = std::move(active->done);
  active.reset();
  if (done) done(outcome);
}

void Card::Impl::OnPatienceOver() {
  if (!active) return;
  if (state.write) {
    OnWriteSilent();
  } else {
    Finish(RefusedOutcome(CardRefusal::kTimedOut));
  }
  Settle();
}

}  // namespace t6
