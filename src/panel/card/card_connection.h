#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <string>
#include <string_view>

#include "core/card/card.h"
#include "panel/card/card_settings.h"

class QSocketNotifier;

namespace t6 {
class DeviceWatcher;
}

namespace t6::panel {

// Where the card's connection stands, as its owner tells its views.
struct ConnectionState {
  enum class Phase {
    kConnected,       // opened; its link comes up
    kAbsent,          // not there, or there and not to be opened: waits for the system to tell a change
    kSearching,       // lost without a removal being told: looked for every second
    kHeld,            // another program holds it: looked for every second until it is free
    kAwaitingAccess,  // has just arrived and is denied to the user: tried again while the system may give it
  };
  Phase phase = Phase::kAbsent;
  std::string reason;      // why it is not connected, in the card layer's words; empty when it simply went
  std::string holderName;  // kHeld: the program that holds it, when that could be found
  int holderPid = 0;       // kHeld: 0 when the holder could not be found
};

// Opens the card and keeps it open: at the start, on every arrival the system tells (a card that
// has just arrived may be denied to the user for a moment), and every second while it is lost
// without a removal being told or held by another program. Each look is told as a state.
class CardConnection final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kStepPeriodMs = 1000;  // how often a card that is not there is looked for
  // An arrived card denied to the user is tried again this often while the access wait lasts.
  static constexpr int kAccessRetryMs = 500;

  CardConnection(Card& card, const CardSettings& settings, QObject* parent = nullptr);
  ~CardConnection() override;

  // Watches for the card and opens it when it is there.
  void Start();
  // Stops watching and looking; the card stays as it is.
  void Stop();
  // The card's link ended: unless this connection closed it, the card is looked for again.
  void OnLinkEnded();
  // Opens the card anew as on its arrival, its link brought up again, wherever the connection
  // stood: the machine woke, and what the card is after it slept is not known.
  void LookAgain();

  const ConnectionState& State() const { return state_; }
  // How the card's link was last brought up: at the start or on an arrival.
  int StartMode() const { return startMode_; }

 Q_SIGNALS:
  // After every look for the card, and when its link ended on its own.
  void changed(const t6::panel::ConnectionState& state);

 private:
  // One look for the card: what opening it gave, and whether it is waited for as just arrived.
  struct Look {
    OpenResult opened;
    bool awaitingAccess = false;
  };

  void Connect();
  Look Open();
  void TraceUnopened(const Look& look);
  void SearchAgain();
  void RetryAccess();
  void LoseCard();
  ConnectionState StateAfter(const Look& look) const;
  void Tell(ConnectionState state);
  void WatchForCard();
  void OnDeviceChanges();
  void OnDeviceArrival();
  void OnDeviceRemoval();
  void Trace(std::string_view line) { settings_.trace->WriteLine(line); }

  Card& card_;
  const CardSettings& settings_;
  ConnectionState state_;
  int startMode_ = kStartModeAtStartup;
  bool started_ = false;
  // This connection is opening or closing the card: a link that ends then is not lost.
  bool handlingCard_ = false;
  std::string holderTraced_;  // the message naming the program that holds the card, once traced
  // Runs while a card lost without a removal being told, or held by another program, is looked
  // for again.
  QTimer searchTimer_;
  // Runs while a card that arrived is denied to the user, until accessWait_ expires.
  QTimer accessTimer_;
  QDeadlineTimer accessWait_;  // expired unless a card has just arrived
  std::unique_ptr<DeviceWatcher> watcher_;
  std::unique_ptr<QSocketNotifier> watcherNotifier_;  // goes before the watcher whose descriptor it watches
};

}  // namespace t6::panel
