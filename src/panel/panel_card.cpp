/*
 * Wraps the single Card on a Qt loop and turns its listener callbacks into Qt signals. Card
 * changes are re-emitted as changed. When the low-battery watch reports a fresh low reading,
 * batteryTurnedLow is emitted after that. Flash hands the outcome to the caller, and emits
 * writeEnded only when the refusal is not one of the listed pre-write cases.
 */
#include "panel/panel_card.h"

namespace t6::panel {

namespace {

// The refusals that come before anything was written.
bool Started(const CardOutcome& outcome) {
  switch (outcome.refusal) {
    case CardRefusal::kNoCard:
    case CardRefusal::kBusy:
    case CardRefusal::kNotReported:
    case CardRefusal::kBadImage:
    case CardRefusal::kUntrusted:
    case CardRefusal::kBatteryLow:
      return false;
    // Any other refusal, or none at all, counts as a write that started.
    default:
      return true;
  }
}

}  // namespace

PanelCard::PanelCard(TraceSink& trace, CardOpener open, QObject* parent)
    : QObject(parent), card_(loop_, *this, trace, std::move(open)) {}

// The card closes its link before the loop its timers and watches live on goes.
PanelCard::~PanelCard() { card_.Close(); }

void PanelCard::Flash(std::vector<std::uint8_t> image, FlashOptions options, CardDone done) {
  card_.Flash(std::move(image), options, [this, done = std::move(done)](const CardOutcome& outcome) {
    if (Started(outcome)) Q_EMIT writeEnded(outcome);
    if (done) done(outcome);
  });
}

void PanelCard::OnCardChanged(const CardState& state, const CardChanges& changes) {
  const bool turnedLow =
      changes.Has(CardChanges::kBattery) && state.batteryVolts && lowBattery_.Report(*state.batteryVolts);
  Q_EMIT changed(state, changes);
  if (turnedLow) Q_EMIT batteryTurnedLow(*state.batteryVolts);
}

void PanelCard::OnCardError(std::string_view text) {
  Q_EMIT failed(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace t6::panel
