#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/card/card.h"
#include "core/card/report_inbox.h"
#include "core/link/mfi.h"

namespace t6 {

// The inside of a Card: the engine and the transport on the loop, the state the fronts read,
// and the command on the card with those waiting behind it. Every engine call is followed by
// Settle, which writes what the engine left (when the firmware guard lets it), moves the command
// on, and tells the listener once what changed.
struct Card::Impl final : EngineListener {
  enum class Kind { kSet, kMix, kCharge, kPlay, kFlash };
  struct Command {
    Kind kind = Kind::kSet;
    std::vector<FieldSetting> settings;
    SetScope scope = SetScope::kNamedRecords;
    int value = 0;  // mix and charge: 1 on; play: the effect
    std::vector<std::uint8_t> image;
    FlashOptions flash;
    CardDone done;
  };
  static Command Make(Kind kind, int value, CardDone done) {
    Command command;
    command.kind = kind;
    command.value = value;
    command.done = std::move(done);
    return command;
  }

  Impl(EventLoop& loop, CardListener& listener, TraceSink& trace, CardOpener open);
  ~Impl();

  // The link (card_link.cpp).
  OpenResult Open(const std::string& address, int startMode);
  OpenResult Reopen(const std::string& address);
  void StartReader();
  static Impl* Live(const std::weak_ptr<Impl*>& token, std::uint64_t link);
  static void TakeReports(const std::weak_ptr<Impl*>& token, std::uint64_t link, ReportInbox& inbox);
  void OnFlooded();
  void TearDown();
  void OnReport(const std::vector<std::uint8_t>& report);
  void OnStepTimer();
  void WritePending();
  void ArmStepTimer();
  void Settle();
  void Tell();
  void OnEngineEvent(int code, int argument) override;
  void OnEngineError(std::string_view text) override;
  void OnRecordRejected(RecordKind kind, std::string_view text) override;
  void TakeIdentity();
  void TakeBattery(int centivolts);
  void TakeRecords();
  void NoteRecordChange(RecordKind kind, const CardRecords& before);

  // Commands (card_commands.cpp).
  void Enqueue(Command command);
  int PendingValue(const FieldInfo& field) const;
  void StartNext();
  std::optional<CardOutcome> Begin();
  std::optional<CardOutcome> BeginSet();
  std::optional<CardOutcome> SendNextRecord();
  bool FoldQueuedSets();
  std::optional<CardOutcome> BeginFlash();
  std::optional<CardOutcome> StartWrite();
  std::optional<CardOutcome> AwaitAcknowledgement();
  void MoveCommandOn();
  void MarkMovedOn();
  void Finish(CardOutcome outcome);
  void OnPatienceOver();
  void OnBatteryWaitOver();

  // The firmware write (card_write.cpp).
  std::optional<CardOutcome> WriteVerdict() const;
  void OnWriteSilent();
  void TakeProgress();

  EventLoop& loop;
  CardListener& listener;
  TraceSink& trace;
  HidDevice device;
  mfi engine;
  CardState state;
  std::chrono::milliseconds patience{kDefaultPatience};
  bool asleep = false;  // the machine is about to sleep: nothing more is sent to the card

  // Posts from the reader carry the connection they belong to and a token that dies with the Card.
  std::uint64_t connection = 0;
  std::shared_ptr<Impl*> alive = std::make_shared<Impl*>(this);

  std::unique_ptr<LoopTimer> stepTimer;
  std::unique_ptr<LoopTimer> patienceTimer;
  std::unique_ptr<LoopTimer> batteryTimer;

  CardChanges changes;  // gathered until Tell
  std::vector<std::string> errors;  // the engine's, told after it returned
  RecordSet rejectionsTold;         // kinds whose bad record was told since the last good reply
  std::uint8_t toldStep = kStepIdle;
  int depth = 0;  // Settle runs once, after the outermost of nested calls

  std::deque<Command> queue;
  std::optional<Command> active;
  std::deque<RecordKind> recordsLeft;  // of the active set, still to send
  CardRecords target;                  // what the active set writes
  std::optional<RecordKind> sending;   // the record of the active set on the card
  bool awaiting = false;               // the active command is on the card
  bool awaitingBattery = false;        // the active write waits for a battery report
  bool writeBegun = false;             // the active write started (CardOutcome::writeStarted)
  std::bitset<256> stepsReached;
  std::chrono::steady_clock::time_point identifiedAt;
  std::uint32_t furthestOffset = 0;
  std::optional<std::string> writeError;
};

}  // namespace t6
