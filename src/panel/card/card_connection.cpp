#include "panel/card/card_connection.h"

#include <QSocketNotifier>

#include "core/hid/device_address.h"
#include "core/hid/device_watcher.h"

namespace t6::panel {

CardConnection::CardConnection(Card& card, const CardSettings& settings, QObject* parent)
    : QObject(parent), card_(card), settings_(settings) {
  connect(&searchTimer_, &QTimer::timeout, this, &CardConnection::SearchAgain);
  connect(&accessTimer_, &QTimer::timeout, this, &CardConnection::RetryAccess);
}

CardConnection::~CardConnection() = default;

void CardConnection::Start() {
  started_ = true;
  WatchForCard();
  Connect();
}

void CardConnection::Stop() {
  started_ = false;
  searchTimer_.stop();
  accessTimer_.stop();
  watcherNotifier_.reset();
  watcher_.reset();
}

// A search that fails while a card is connected has closed it already: the connection is torn
// down whole, as a removal, never left half open.
void CardConnection::Connect() {
  const bool wasConnected = card_.State().connected;
  const Look look = Open();
  Trace("in");
  if (look.opened.status != OpenStatus::kOpened && wasConnected) LoseCard();
  if (look.awaitingAccess) {
    Trace(look.opened.message + " Trying again while the system gives the user access to it.");
    accessTimer_.start(kAccessRetryMs);
  } else if (look.opened.status == OpenStatus::kBusy) {
    searchTimer_.start(kStepPeriodMs);
  }
  Tell(StateAfter(look));
}

// Searches for the card and, when it is there, has the card bring its link up.
CardConnection::Look CardConnection::Open() {
  handlingCard_ = true;
  Look look{card_.Open(settings_.deviceAddress, startMode_)};
  handlingCard_ = false;
  look.awaitingAccess = look.opened.status == OpenStatus::kPermissionDenied && !accessWait_.hasExpired();
  if (look.opened.status != OpenStatus::kOpened) {
    TraceUnopened(look);
    return look;
  }
  holderTraced_.clear();
  searchTimer_.stop();
  accessTimer_.stop();
  return look;
}

// A card that is there but cannot be opened (no udev rule) is traced with why, unless it has just
// arrived and is waited for. A card that another program holds is traced once for each holder
// rather than at every look.
void CardConnection::TraceUnopened(const Look& look) {
  if (look.awaitingAccess) return;
  const OpenResult& opened = look.opened;
  if (opened.status == OpenStatus::kPermissionDenied || opened.status == OpenStatus::kError) Trace(opened.message);
  if (opened.status != OpenStatus::kBusy) {
    holderTraced_.clear();
    return;
  }
  if (opened.message != holderTraced_) Trace(opened.message);
  holderTraced_ = opened.message;
}

// The card found again is its arrival. Only a card that is not there, or that another program
// holds, is looked for again: one that is there but cannot be opened waits for the user, whose fix
// the system tells as a change.
void CardConnection::SearchAgain() {
  startMode_ = kStartModeArrival;
  const Look look = Open();
  if (look.opened.status != OpenStatus::kNotFound && look.opened.status != OpenStatus::kBusy) searchTimer_.stop();
  Tell(StateAfter(look));
}

// Once the wait is over, the last denial stays the reason: the rule that gives the card is missing.
void CardConnection::RetryAccess() {
  const Look look = Open();
  if (!look.awaitingAccess) accessTimer_.stop();
  Tell(StateAfter(look));
}

// The connection ended without a removal being told: the card is looked for every second from
// then on, since its coming back may not be told either (a virtual card whose socket stayed and
// accepts again, a hidraw card that never went away).
void CardConnection::LoseCard() {
  Trace("out");
  searchTimer_.start(kStepPeriodMs);
}

void CardConnection::OnLinkEnded() {
  if (!started_ || handlingCard_) return;
  LoseCard();
  ConnectionState searching;
  searching.phase = ConnectionState::Phase::kSearching;
  Tell(std::move(searching));
}

void CardConnection::LookAgain() {
  if (!started_) return;
  startMode_ = kStartModeArrival;
  Connect();
}

ConnectionState CardConnection::StateAfter(const Look& look) const {
  using Phase = ConnectionState::Phase;
  const OpenResult& opened = look.opened;
  ConnectionState state;
  if (opened.status == OpenStatus::kOpened) {
    state.phase = Phase::kConnected;
    return state;
  }
  state.reason = opened.message;
  if (look.awaitingAccess) {
    state.phase = Phase::kAwaitingAccess;
  } else if (opened.status == OpenStatus::kBusy) {
    state.phase = Phase::kHeld;
    if (opened.holder) {
      state.holderName = opened.holder->name;
      state.holderPid = opened.holder->pid;
    }
  } else {
    state.phase = searchTimer_.isActive() ? Phase::kSearching : Phase::kAbsent;
  }
  return state;
}

void CardConnection::Tell(ConnectionState state) {
  state_ = std::move(state);
  Q_EMIT changed(state_);
}

void CardConnection::WatchForCard() {
  std::string error;
  watcher_ = WatchDevices(settings_.deviceAddress, error);
  if (!watcher_) {
    Trace("device watch: " + error);
    return;
  }
  watcherNotifier_ = std::make_unique<QSocketNotifier>(watcher_->Fd(), QSocketNotifier::Read);
  connect(watcherNotifier_.get(), &QSocketNotifier::activated, this, [this] { OnDeviceChanges(); });
}

void CardConnection::OnDeviceChanges() {
  for (const DeviceChange change : watcher_->TakeChanges()) {
    if (change == DeviceChange::kArrival) {
      OnDeviceArrival();
    } else if (KindOf(settings_.deviceAddress) != AddressKind::kUnix) {
      // A virtual card is gone when its connection ends, which the reader sees first; the
      // socket file going away says nothing more.
      OnDeviceRemoval();
    }
  }
}

void CardConnection::OnDeviceArrival() {
  startMode_ = kStartModeArrival;
  accessWait_ = QDeadlineTimer(settings_.accessWaitMs);
  Connect();
}

// Without a connected card there is nothing to tear down; searching then would open a card
// with no link brought up on it. Another device that went leaves the card open anew under its
// link; the card gone is told as gone, with no reason to give.
void CardConnection::OnDeviceRemoval() {
  if (!card_.State().connected) return;
  handlingCard_ = true;
  const OpenResult reopened = card_.Reopen(settings_.deviceAddress);
  handlingCard_ = false;
  Trace("out");
  if (reopened.status != OpenStatus::kOpened) Tell(ConnectionState{});
}

}  // namespace t6::panel
