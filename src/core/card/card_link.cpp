#include <algorithm>
#include <cstring>

#include "core/card/card_impl.h"
#include "core/device/firmware_version.h"
#include "core/base/text_encoding.h"
#include "core/model/card_models.h"

namespace t6 {

namespace {

constexpr std::chrono::milliseconds kStepPeriod{1000};

void AddField(CardChanges& changes, const FieldInfo& field) {
  if (std::find(changes.fields.begin(), changes.fields.end(), &field) == changes.fields.end()) {
    changes.fields.push_back(&field);
  }
}

CardTexts Utf8Texts(const CardIdentity& identity) {
  return {GbkToUtf8(identity.name()),           GbkToUtf8(identity.model()),
          GbkToUtf8(identity.manufacturer()),   GbkToUtf8(identity.serialNumber()),
          GbkToUtf8(identity.firmwareVersion()), GbkToUtf8(identity.hardwareVersion())};
}

}  // namespace

Card::Impl::Impl(EventLoop& eventLoop, CardListener& cardListener, TraceSink& traceSink, CardOpener open)
    : loop(eventLoop), listener(cardListener), trace(traceSink), device(traceSink, std::move(open)) {
  engine.SetTraceSink(trace);
  engine.SetListener(this);
  engine.SetHaltOnBlockMismatch(true);
  stepTimer = loop.MakeTimer([this] { OnStepTimer(); });
  patienceTimer = loop.MakeTimer([this] { OnPatienceOver(); });
  batteryTimer = loop.MakeTimer([this] { OnBatteryWaitOver(); });
}

// The reader is joined before the engine goes; calls it posted and the loop still holds find
// the token dead.
Card::Impl::~Impl() {
  *alive = nullptr;
  device.Close();
}

// A search that fails while a card is connected has closed it already: the link is torn down
// whole, as a removal, never left half open.
OpenResult Card::Impl::Open(const std::string& address, int startMode) {
  ++depth;
  TearDown();
  const OpenResult opened = device.FindAndOpen(address);
  if (opened.status != OpenStatus::kOpened) {
    --depth;
    Settle();
    return opened;
  }
  ++connection;
  StartReader();
  state = CardState{};
  rejectionsTold = RecordSet{};
  state.connected = true;
  toldStep = state.step;
  changes.parts |= CardChanges::kConnection;
  engine.SetStartMode(startMode);
  engine.Reset();
  engine.StartLink();
  --depth;
  Settle();
  return opened;
}

OpenResult Card::Impl::Reopen(const std::string& address) {
  const OpenResult opened = device.FindAndOpen(address);
  if (opened.status != OpenStatus::kOpened) {
    TearDown();
    Settle();
    return opened;
  }
  ++connection;
  StartReader();
  return opened;
}

// Each report reaches the loop intact and in order through the link's inbox; the loop is told
// once for a batch. Reports that arrive after the card was opened anew or went away belong to the
// old link and are dropped, and so is the link itself when a card floods the inbox.
void Card::Impl::StartReader() {
  const std::uint64_t link = connection;
  const std::weak_ptr<Impl*> token = alive;
  auto inbox = std::make_shared<ReportInbox>();
  device.StartReader(
      [this, link, token, inbox](std::span<const std::uint8_t> chunk) {
        switch (inbox->Add(chunk)) {
          case ReportInbox::Put::kWake:
            loop.Post([link, token, inbox] { TakeReports(token, link, *inbox); });
            return;
          case ReportInbox::Put::kQueued:
          case ReportInbox::Put::kRefused:
            return;
          case ReportInbox::Put::kOverflow:
            loop.Post([link, token] {
              if (Impl* self = Live(token, link)) self->OnFlooded();
            });
            return;
        }
      },
      [this, link, token](ReadStatus) {
        loop.Post([link, token] {
          Impl* self = Live(token, link);
          if (!self) return;
          self->TearDown();
          self->Settle();
        });
      });
}

Card::Impl* Card::Impl::Live(const std::weak_ptr<Impl*>& token, std::uint64_t link) {
  const auto self = token.lock();
  return self && *self && (*self)->connection == link ? *self : nullptr;
}

void Card::Impl::TakeReports(const std::weak_ptr<Impl*>& token, std::uint64_t link, ReportInbox& inbox) {
  std::deque<std::vector<std::uint8_t>> reports = inbox.TakeAll();
  if (Impl* self = Live(token, link); self && inbox.DroppingBegan()) {
    self->trace.WriteLine("the card sends battery reports faster than they are read: older ones dropped");
  }
  for (const std::vector<std::uint8_t>& report : reports) {
    Impl* self = Live(token, link);
    if (!self) return;
    self->OnReport(report);
  }
}

void Card::Impl::OnFlooded() {
  trace.WriteLine("the card sends more than can be read: link closed");
  TearDown();
  Settle();
}

// Everything of the link goes at once: the commands waiting end as the card's going.
void Card::Impl::TearDown() {
  if (!state.connected) return;
  ++connection;
  device.Close();
  stepTimer->Stop();
  patienceTimer->Stop();
  batteryTimer->Stop();
  const int percent = state.write ? state.write->percent : 0;
  const bool begun = writeBegun;
  writeBegun = false;
  engine.Reset();
  state = CardState{};
  toldStep = state.step = engine.CurrentStep();
  recordsLeft.clear();
  changes.parts |= CardChanges::kConnection;
  CardOutcome gone;
  gone.refusal = CardRefusal::kCardGone;
  gone.percent = percent;
  gone.writeStarted = begun;
  std::deque<Command> ended = std::move(queue);
  queue.clear();
  if (active) ended.push_front(std::move(*active));
  active.reset();
  awaiting = awaitingBattery = false;
  for (Command& command : ended) {
    if (command.kind == Kind::kSet) gone.record = sending;
    if (command.done) command.done(gone);
    gone.percent = 0;
    gone.writeStarted = false;
    gone.record.reset();
    sending.reset();
  }
}

void Card::Impl::OnReport(const std::vector<std::uint8_t>& report) {
  ++depth;
  engine.OnReport(report);
  WritePending();
  --depth;
  Settle();
}

void Card::Impl::OnStepTimer() {
  ++depth;
  std::optional<CardOutcome> refusal;
  if (FoldQueuedSets()) {
    refusal = SendNextRecord();
  } else {
    engine.RunStep();
  }
  WritePending();
  --depth;
  if (refusal) Finish(std::move(*refusal));
  Settle();
}

void Card::Impl::WritePending() {
  const auto pending = engine.PendingPacket();
  if (!pending.empty()) device.WriteReport(pending);
  engine.ClearPending();
}

// An idle engine would only run its empty step again every second, sending nothing: the timer
// rests until the engine has a step to repeat.
void Card::Impl::ArmStepTimer() {
  if (engine.CurrentStep() == kStepIdle) {
    stepTimer->Stop();
    return;
  }
  stepTimer->Start(kStepPeriod);
}

void Card::Impl::OnEngineEvent(int code, int argument) {
  switch (code) {
    case EV_IDENTIFIED:
      TakeIdentity();
      break;
    case EV_SERIAL:
      state.cpSerial = engine.CpSerial();
      changes.parts |= CardChanges::kSerial;
      break;
    case EV_BATTERY:
      TakeBattery(argument);
      break;
    case EV_RECORDS:
      TakeRecords();
      break;
    case EV_STEP:
      if (argument == STEP_SENT) {
        WritePending();
        ArmStepTimer();
      } else if (argument == STEP_PROGRESS) {
        TakeProgress();
        ArmStepTimer();
      } else if (argument == STEP_UPDATE_OVER_SENT && state.write) {
        // The engine counts a block as it sends it, so its last count stops short of the whole:
        // the card has taken every block once the image is closed.
        state.write->updateOverSent = true;
        state.writePercent = state.write->percent = 100;
        changes.parts |= CardChanges::kWrite | CardChanges::kProgress;
      }
      break;
    case EV_TRY_LISTEN:
      // The card asks the host to play the effect it names, counted from 0.
      if (static_cast<unsigned>(argument) < static_cast<unsigned>(kEffectCount)) engine.TryListen(argument + 1);
      break;
    default:
      break;
  }
}

void Card::Impl::OnEngineError(std::string_view text) { errors.emplace_back(text); }

// A card that keeps sending a bad record would bury the user in boxes: each kind is told once
// until a good reply comes, and the trace keeps every one.
void Card::Impl::OnRecordRejected(RecordKind kind, std::string_view text) {
  trace.WriteLine("record refused: " + std::string(text));
  const auto index = static_cast<std::size_t>(kind);
  if (rejectionsTold[index]) return;
  rejectionsTold[index] = true;
  errors.emplace_back(text);
}

void Card::Impl::TakeIdentity() {
  state.identified = true;
  identifiedAt = std::chrono::steady_clock::now();
  state.identityAsSent = engine.Identity();
  state.identity = Utf8Texts(state.identityAsSent);
  state.table = &TableOfModel(state.identityAsSent.model());
  state.firmwareNumber = FirmwareVersionNumber(state.identityAsSent.firmwareVersion());
  changes.parts |= CardChanges::kIdentity;
}

// The card counts its battery in hundredths of a volt.
void Card::Impl::TakeBattery(int centivolts) {
  state.batteryVolts = centivolts / 100.0;
  ++state.batteryReports;
  changes.parts |= CardChanges::kBattery;
  if (awaitingBattery) loop.Post([token = std::weak_ptr<Impl*>(alive)] {
    const auto self = token.lock();
    if (self && *self) (*self)->OnBatteryWaitOver();
  });
}

void Card::Impl::TakeRecords() {
  rejectionsTold = RecordSet{};
  const CardRecords before = state.records;
  const RecordSet had = state.received;
  const CardRecords sent{engine.ReceivedReverb(), engine.ReceivedAdvanced(), engine.ReceivedTexiao()};
  for (const RecordKind kind : state.table->Records()) {
    if (!engine.RecordReceived(kind)) continue;
    const auto bytes = sent.Bytes(kind);
    std::copy(bytes.begin(), bytes.end(), state.records.Bytes(kind).begin());
    state.received[static_cast<std::size_t>(kind)] = true;
  }
  changes.parts |= CardChanges::kRecords | CardChanges::kReply;
  for (const RecordKind kind : state.table->Records()) {
    if (!Contains(state.received, kind)) continue;
    // A record the card sends for the first time is news whole, whatever the host had assumed.
    for (const FieldInfo& field : state.table->InRecord(kind)) {
      if (!Contains(had, kind) || before.ValueOf(field) != state.records.ValueOf(field)) AddField(changes, field);
    }
  }
}

// Marks the fields of `kind` whose values the host changed since `before`.
void Card::Impl::NoteRecordChange(RecordKind kind, const CardRecords& before) {
  changes.parts |= CardChanges::kRecords;
  for (const FieldInfo& field : state.table->InRecord(kind)) {
    if (before.ValueOf(field) != state.records.ValueOf(field)) AddField(changes, field);
  }
}

// After the engine returned: the command moves on, then the listener hears of it all at once.
void Card::Impl::Settle() {
  if (depth > 0) return;
  ++depth;
  state.step = engine.CurrentStep();
  if (state.step != toldStep) {
    toldStep = state.step;
    changes.parts |= CardChanges::kStep;
    if (active && !stepsReached.test(state.step)) {
      stepsReached.set(state.step);
      MarkMovedOn();
    }
  }
  if (active) MoveCommandOn();
  --depth;
  Tell();
  if (!active && !queue.empty() && depth == 0) StartNext();
}

void Card::Impl::Tell() {
  std::vector<std::string> told = std::move(errors);
  errors.clear();
  CardChanges changed = std::move(changes);
  changes = CardChanges{};
  // Fields in table order, whatever order they moved in.
  std::sort(changed.fields.begin(), changed.fields.end(), [](const FieldInfo* a, const FieldInfo* b) {
    return a->record != b->record ? a->record < b->record : a->byte < b->byte;
  });
  for (const std::string& text : told) listener.OnCardError(text);
  if (changed.parts != 0) listener.OnCardChanged(state, changed);
}

}  // namespace t6
