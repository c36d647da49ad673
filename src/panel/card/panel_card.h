#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "core/card/card.h"
#include "core/card/low_battery_watch.h"
#include "panel/card/card_connection.h"
#include "panel/card/card_settings.h"
#include "panel/card/offered_firmware.h"
#include "panel/card/qt_loop.h"
#include "panel/card/sleep_lock.h"
#include "panel/card/sleep_watch.h"

namespace t6::panel {

// The one card of the panel, run on Qt's loop and kept connected, with the firmware offered for
// it, and told to every view of it: the window, the bus service and the desktop's features each
// connect to its signals and call its Card; none knows another, and the card is found, found
// again and written with no window at all.
class PanelCard final : public QObject, private CardListener {
  Q_OBJECT

 public:
  explicit PanelCard(CardSettings settings, CardOpener open = OpenCardAt, QObject* parent = nullptr);
  ~PanelCard() override;

  // Watches for the card and opens it when it is there, and for the machine's sleep; call once.
  void Start();
  // Stops looking for the card and closes it, which its views hear. Safe to call twice.
  void Stop();

  Card& Get() { return card_; }
  const CardState& State() const { return card_.State(); }
  // The address of the card held (the node a search found), empty while none is.
  std::string Address() const { return card_.State().connected ? address_ : std::string(); }
  QtLoop& Loop() { return loop_; }
  const CardSettings& Settings() const { return settings_; }
  const CardConnection& Connection() const { return connection_; }
  const OfferedFirmware& Offer() const { return offer_; }
  // From a battery report below the floor until one at or above the re-arm level; every view of
  // the battery reads this one state.
  bool BatteryLow() const { return lowBattery_.Low(); }

  // Card::Flash, with the machine kept from sleeping while the image is written and every view
  // told how the write ended, whoever asked for it. The panel writes through here only.
  void Flash(std::vector<std::uint8_t> image, FlashOptions options, CardDone done);
  // Writes the offered image; the card keeps its own copy, so the offer stays as it was. Without
  // an offer it is refused as an image of no bytes.
  void FlashOffer(CardDone done);

 Q_SIGNALS:
  // Emitted on the loop's thread, after the engine returned; receivers may call the Card.
  void changed(const t6::CardState& state, const t6::CardChanges& changes);
  // A failure the user must see, in the engine's words.
  void failed(const QString& text);
  // A firmware write ended, well or not; a write refused before it started is not told.
  void writeEnded(const t6::CardOutcome& outcome);
  // The battery has just turned low (after `changed` told the report), at `volts`.
  void batteryTurnedLow(double volts);
  // After every look for the card, and when its link ended on its own.
  void connectionChanged(const t6::panel::ConnectionState& state);
  // A firmware offer came for the connected card, or went with its link.
  void offerChanged();

 private:
  void OnCardChanged(const CardState& state, const CardChanges& changes) override;
  void OnCardError(std::string_view text) override;
  void OnPrepareForSleep(bool sleeping);
  void Resume();
  void CheckFirmware(const CardTexts& identity);

  const CardSettings settings_;
  std::string address_;  // where the card was last opened
  QtLoop loop_;
  Card card_;
  LowBatteryWatch lowBattery_;
  SleepLock sleepLock_;
  SleepWatch sleepWatch_;
  CardConnection connection_;
  OfferedFirmware offer_;
  // The link is the one brought up again on waking, for a card that was connected then: the
  // firmware offer held stays its own unless the card or the day changed.
  bool resumed_ = false;
};

}  // namespace t6::panel
