#include "panel/bus/card_refusals.h"

#include "core/card/outcome_text.h"
#include "panel/bus/card_bus_names.h"

namespace t6::panel::bus {

namespace {

struct BusError {
  CardRefusal refusal;
  const QString& name;
};

// A card gone during the call is no card, as one that was never there; what the card or the
// panel turned down after the call's values passed is Refused.
const BusError kBusErrors[] = {
    {CardRefusal::kNoCard, kErrorNoCard},
    {CardRefusal::kCardGone, kErrorNoCard},
    {CardRefusal::kBusy, kErrorBusy},
    {CardRefusal::kNoField, kErrorInvalidValue},
    {CardRefusal::kOutOfRange, kErrorInvalidValue},
    {CardRefusal::kNotInFirmware, kErrorInvalidValue},
    {CardRefusal::kBadEffect, kErrorInvalidValue},
    {CardRefusal::kBadImage, kErrorInvalidValue},
    {CardRefusal::kNotReported, kErrorNotReported},
    {CardRefusal::kTimedOut, kErrorTimedOut},
    {CardRefusal::kUntrusted, kErrorRefused},
    {CardRefusal::kCardError, kErrorRefused},
    {CardRefusal::kBatteryLow, kErrorRefused},
    {CardRefusal::kBlockMoved, kErrorRefused},
    {CardRefusal::kBlockOverstated, kErrorRefused},
    {CardRefusal::kAnsweredEarly, kErrorRefused},
    {CardRefusal::kNotConfirmed, kErrorRefused},
    {CardRefusal::kAsleep, kErrorRefused},
};

}  // namespace

const QString* BusErrorName(CardRefusal refusal) {
  for (const BusError& error : kBusErrors) {
    if (error.refusal == refusal) return &error.name;
  }
  return nullptr;
}

std::optional<Refusal> BusRefusal(const CardOutcome& outcome, const CardState& state) {
  if (outcome.Ok()) return std::nullopt;
  const QString* name = BusErrorName(outcome.refusal);
  return Refusal{name != nullptr ? *name : kErrorRefused, QString::fromStdString(OutcomeText(outcome, state))};
}

}  // namespace t6::panel::bus
