#include "panel/bus/card_refusals.h"


#include "core/update/battery_check.h"
#include "panel/bus/card_bus_names.h"

namespace t6::panel::bus {

namespace {

// The Card's patience, which the panel leaves as it is.
constexpr int kAcknowledgeLimitS = 10;

QString Name(const FieldInfo& field) {
  return QString::fromUtf8(field.name.data(), static_cast<qsizetype>(field.name.size()));
}

Refusal Invalid(const QString& message) { return {kErrorInvalidValue, message}; }
Refusal Refused(const QString& message) { return {kErrorRefused, message}; }

Refusal OutOfRange(const CardOutcome& outcome) {
  if (outcome.field == nullptr) return Invalid(QStringLiteral("the values were refused before anything was sent"));
  return Invalid(QStringLiteral("bad value %1 for %2: the range is %3..%4")
                     .arg(outcome.value)
                     .arg(Name(*outcome.field))
                     .arg(outcome.field->min)
                     .arg(outcome.field->max));
}

Refusal NotReported(const CardOutcome& outcome) {
  if (outcome.field == nullptr) {
    return {kErrorNotReported, QStringLiteral("the card has not reported its settings yet; nothing was sent")};
  }
  return {kErrorNotReported,
          QStringLiteral("the card did not report the record that holds %1; nothing was sent").arg(Name(*outcome.field))};
}

Refusal TimedOut(const CardOutcome& outcome, const CallContext& call) {
  if (!call.flash) {
    return {kErrorTimedOut, QStringLiteral("the card did not acknowledge within %1 s").arg(kAcknowledgeLimitS)};
  }
  return {kErrorTimedOut,
          QStringLiteral("the card took no firmware block for %1 s (at %2%)").arg(kAcknowledgeLimitS).arg(outcome.percent)};
}

// A block the card took otherwise than it was sent ends the write before the card may commit it.
Refusal BlockRefused(const CardOutcome& outcome) {
  const BlockAnswer& block = outcome.block;
  if (outcome.refusal == CardRefusal::kBlockMoved) {
    return Refused(QStringLiteral("the card reported taking the block sent at offset %1 at offset %2")
                       .arg(block.sentOffset)
                       .arg(block.cardOffset));
  }
  return Refused(QStringLiteral("the card reported taking %1 bytes of a block of %2").arg(block.cardCount).arg(block.sentCount));
}

Refusal NotConfirmed(const CardOutcome& outcome) {
  if (!outcome.status) return Refused(QStringLiteral("the firmware write ended before the card confirmed the image"));
  return Refused(QStringLiteral("the card did not confirm the written image (status 0x%1)")
                     .arg(*outcome.status, 2, 16, QLatin1Char('0')));
}

}  // namespace

std::optional<Refusal> BusRefusal(const CardOutcome& outcome, const CardState& state, const CallContext& call) {
  switch (outcome.refusal) {
    case CardRefusal::kNone:
      return std::nullopt;
    case CardRefusal::kNoCard:
      return Refusal{kErrorNoCard, QStringLiteral("no card is connected")};
    case CardRefusal::kBusy:
      return Refusal{kErrorBusy, QStringLiteral("a firmware write is running")};
    case CardRefusal::kNoField:
      return Invalid(QStringLiteral("no field given"));
    case CardRefusal::kOutOfRange:
      return OutOfRange(outcome);
    case CardRefusal::kNotInFirmware:
      return Invalid(QStringLiteral("%1 is not known to firmware %2")
                         .arg(Name(*outcome.field), QString::fromStdString(state.identity.firmwareVersion)));
    case CardRefusal::kNotReported:
      return NotReported(outcome);
    case CardRefusal::kBadEffect:
      return Invalid(QStringLiteral("bad effect %1: the effects are 1..%2").arg(call.effect).arg(kEffectCount));
    case CardRefusal::kBadImage:
      return Invalid(QStringLiteral("the image is %1 bytes: it must be 1..%2").arg(outcome.value).arg(kMaxImageBytes));
    case CardRefusal::kUntrusted:
    case CardRefusal::kCardError:
      return Refused(QString::fromStdString(outcome.text));
    case CardRefusal::kBatteryLow:
      return Refused(QString::fromStdString(LowBatteryMessage(outcome.volts)));
    case CardRefusal::kTimedOut:
      return TimedOut(outcome, call);
    case CardRefusal::kCardGone:
      return Refusal{kErrorNoCard, QStringLiteral("the card was removed")};
    case CardRefusal::kBlockMoved:
    case CardRefusal::kBlockOverstated:
      return BlockRefused(outcome);
    case CardRefusal::kAnsweredEarly:
      return Refused(QStringLiteral("the card confirmed an image that was not written whole"));
    case CardRefusal::kNotConfirmed:
      return NotConfirmed(outcome);
  }
  return Refused(QStringLiteral("the card refused the command"));
}

}  // namespace t6::panel::bus
