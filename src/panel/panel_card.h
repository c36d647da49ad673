#pragma once

#include <QObject>
#include <QString>

#include "core/card/card.h"
#include "core/card/low_battery_watch.h"
#include "panel/qt_loop.h"

namespace t6::panel {

// The one card of the panel, run on Qt's loop, and told to every view of it: the window and the
// bus service each connect to its signals and call its Card; neither knows the other.
class PanelCard final : public QObject, private CardListener {
  Q_OBJECT

 public:
  explicit PanelCard(TraceSink& trace, CardOpener open = OpenCardAt, QObject* parent = nullptr);
  ~PanelCard() override;

  Card& Get() { return card_; }
  const CardState& State() const { return card_.State(); }
  QtLoop& Loop() { return loop_; }
  // From a battery report below the floor until one at or above the re-arm level; every view of
  // the battery reads this one state.
  bool BatteryLow() const { return lowBattery_.Low(); }

  // Card::Flash, with every view told how the write ended, whoever asked for it.
  void Flash(std::vector<std::uint8_t> image, FlashOptions options, CardDone done);

 Q_SIGNALS:
  // Emitted on the loop's thread, after the engine returned; receivers may call the Card.
  void changed(const t6::CardState& state, const t6::CardChanges& changes);
  // A failure the user must see, in the engine's words.
  void failed(const QString& text);
  // A firmware write ended, well or not; a write refused before it started is not told.
  void writeEnded(const t6::CardOutcome& outcome);
  // The battery has just turned low (after `changed` told the report), at `volts`.
  void batteryTurnedLow(double volts);

 private:
  void OnCardChanged(const CardState& state, const CardChanges& changes) override;
  void OnCardError(std::string_view text) override;

  QtLoop loop_;
  Card card_;
  LowBatteryWatch lowBattery_;
};

}  // namespace t6::panel
