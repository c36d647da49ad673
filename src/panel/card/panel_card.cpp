#include "panel/card/panel_card.h"

#include <memory>
#include <utility>

namespace t6::panel {

// Every open, the first and each one after, passes here: the address is the card's own before its
// views hear that it is connected.
PanelCard::PanelCard(CardSettings settings, CardOpener open, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      card_(loop_, *this, *settings_.trace,
            [this, open = std::move(open)](const std::string& address, TraceSink& trace) {
              OpenedBackend opened = open(address, trace);
              address_ = opened.result.address;
              return opened;
            }),
      connection_(card_, settings_),
      offer_(settings_) {
  connect(&connection_, &CardConnection::changed, this, &PanelCard::connectionChanged);
  connect(&offer_, &OfferedFirmware::changed, this, &PanelCard::offerChanged);
  connect(&sleepWatch_, &SleepWatch::preparing, this, &PanelCard::OnPrepareForSleep);
}

// The card closes its link before the loop its timers and watches live on goes.
PanelCard::~PanelCard() { Stop(); }

void PanelCard::Start() {
  sleepWatch_.Start();
  connection_.Start();
}

void PanelCard::Stop() {
  connection_.Stop();
  card_.Close();
}

// A machine that suspends half-way through a write leaves the card without firmware: the lock
// is taken as the write starts, and given back however it ends. A write refused before it started
// (another one running) leaves the lock to that one.
void PanelCard::Flash(std::vector<std::uint8_t> image, FlashOptions options, CardDone done) {
  auto locked = std::make_shared<bool>(false);
  options.onStart = [this, locked, theirs = std::move(options.onStart)] {
    sleepLock_.Take(*settings_.trace);
    *locked = true;
    if (theirs) theirs();
  };
  card_.Flash(std::move(image), std::move(options), [this, locked, done = std::move(done)](const CardOutcome& outcome) {
    if (*locked) sleepLock_.Release();
    if (outcome.writeStarted) Q_EMIT writeEnded(outcome);
    if (done) done(outcome);
  });
}

void PanelCard::FlashOffer(CardDone done) {
  const std::span<const std::uint8_t> image = offer_.Image();
  Flash(std::vector<std::uint8_t>(image.begin(), image.end()), FlashOptions{}, std::move(done));
}

// The views hear a link that ended before it is looked for again, and see the offer of a link
// that came or went gone already.
void PanelCard::OnCardChanged(const CardState& state, const CardChanges& changes) {
  const bool turnedLow =
      changes.Has(CardChanges::kBattery) && state.batteryVolts && lowBattery_.Report(*state.batteryVolts);
  const bool linkEnded = changes.Has(CardChanges::kConnection) && !state.connected;
  if (changes.Has(CardChanges::kConnection) && !(resumed_ && state.connected)) {
    resumed_ = false;
    offer_.Forget();
  }
  Q_EMIT changed(state, changes);
  if (turnedLow) Q_EMIT batteryTurnedLow(*state.batteryVolts);
  if (changes.Has(CardChanges::kSerial) && state.connected) CheckFirmware(state.identity);
  if (linkEnded) connection_.OnLinkEnded();
}

// Asked about once a day for the same card: waking brings its link up again, not a new card.
void PanelCard::CheckFirmware(const CardTexts& identity) {
  const bool resumed = std::exchange(resumed_, false);
  if (resumed && offer_.AskedToday(identity.hardwareVersion, identity.firmwareVersion)) return;
  if (resumed) offer_.Forget();
  offer_.Check(identity.hardwareVersion, identity.firmwareVersion);
}

// From the machine's "about to sleep" until it woke, the Card sends nothing new: the link may
// not outlast the sleep.
void PanelCard::OnPrepareForSleep(bool sleeping) {
  settings_.trace->WriteLine(sleeping ? "the computer is going to sleep" : "the computer woke");
  card_.SetAsleep(sleeping);
  if (!sleeping) Resume();
}

// A card left plugged in may have lost its link while the machine slept, or had its settings
// changed on its own buttons; nothing it sends tells either. Its link is brought up again as on
// its arrival, which reads its settings anew. A write still running (a sleep forced through the
// lock) is left to go on.
void PanelCard::Resume() {
  if (card_.State().write) return;
  resumed_ = card_.State().connected;
  connection_.LookAgain();
}

void PanelCard::OnCardError(std::string_view text) {
  Q_EMIT failed(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace t6::panel
