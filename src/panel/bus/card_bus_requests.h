#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <deque>
#include <optional>

#include "panel/bus/card_fields.h"

class QTimer;

namespace t6::panel {
class Ct6panelDlg;
}

namespace t6::panel::bus {

// The card's commands that arrive over the bus, one on the card at a time: a request that comes
// while another waits for the card's acknowledgement is queued behind it, in order. Each is
// answered once the card acknowledged it (a delayed reply; the window's thread never waits), or
// with the error that ended it. The window's own changes go to the card as ever, in between.
class CardBusRequests final : public QObject {
  Q_OBJECT

 public:
  // How long the card may take to acknowledge a command, or to take the next firmware block.
  static constexpr int kAcknowledgeLimitMs = 10000;

  CardBusRequests(QDBusConnection connection, Ct6panelDlg& dialog, QObject* parent = nullptr);
  // Answers what is still waiting: the panel is ending.
  ~CardBusRequests() override;

  // `message` is the call, its reply delayed.
  void Set(const FieldValues& fields, const QDBusMessage& message);
  void SetMix(bool on, const QDBusMessage& message);
  void SetCharge(bool on, const QDBusMessage& message);
  void PlayEffect(uint effect, const QDBusMessage& message);
  void Flash(const QByteArray& image, const QDBusMessage& message);

  // Moves the requests on after the window's state changed; never from inside the engine.
  void Run();

 private:
  enum class Kind { kSet, kMix, kCharge, kPlay, kFlash };
  struct Request {
    Request(Kind what, QDBusMessage call) : kind(what), message(std::move(call)) {}
    Kind kind;
    QDBusMessage message;
    FieldValues fields;
    bool on = false;
    uint effect = 0;
    QByteArray image;
  };

  void Enqueue(Request request, std::optional<Refusal> refusal);
  std::optional<Refusal> Begin();
  std::optional<Refusal> BeginSet();
  std::optional<Refusal> SendNextRecord();
  std::optional<Refusal> Wait();
  void Continue();
  std::optional<Refusal> FlashOutcome() const;
  void Finish(const std::optional<Refusal>& refusal);
  void OnDeadline();
  void Reply(const QDBusMessage& message, const std::optional<Refusal>& refusal);

  // From the window, synchronously; they only take note.
  void OnCardStateChanged();
  void OnCardLost();
  void OnEngineFailed(const QString& text);

  QDBusConnection connection_;
  Ct6panelDlg& dialog_;
  std::deque<Request> queue_;
  std::optional<Request> active_;
  std::deque<RecordKind> recordsLeft_;  // of the active Set, still to send
  bool waiting_ = false;                // the active request's command is on the card
  bool acknowledged_ = false;           // or, for a firmware write, the write ended
  bool cardLost_ = false;
  std::optional<QString> engineError_;  // reported during the active firmware write
  int progressSeen_ = 0;
  QTimer* deadline_ = nullptr;
};

}  // namespace t6::panel::bus
