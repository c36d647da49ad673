/*
 * Turns a command's outcome into the sentence a front shows the user. OutcomeText switches on the
 * refusal and reads only the outcome fields that refusal fills in. It hands off to helpers where
 * the words depend on whether a field, a status or a started write is present. The state supplies
 * only the firmware version named for kNotInFirmware. EarlyAnswerText words an answered-early
 * outcome by whether its status is the ok status.
 */
#include "core/card/outcome_text.h"

#include <cstdio>

#include "core/card/battery.h"
#include "core/card/card.h"
#include "core/device/opcodes.h"

namespace t6 {

namespace {

std::string Name(const CardOutcome& outcome) {
  // An outcome without a field still reads as a sentence.
  return outcome.field != nullptr ? std::string(outcome.field->name) : std::string("a field");
}

std::string Status(std::uint8_t status) {
  char text[8];
  // Two hex digits with a leading zero: status 10 reads "0x0a". The buffer holds "0x", two digits
  // and the terminator.
  std::snprintf(text, sizeof text, "0x%02x", unsigned{status});
  return text;
}

// A patience of 5 seconds reads "5 s".
std::string Seconds(std::chrono::seconds patience) { return std::to_string(patience.count()) + " s"; }

std::string OutOfRange(const CardOutcome& outcome) {
  // Without a field there is no range to quote, so the text stays general.
  if (outcome.field == nullptr) return "the values were refused before anything was sent";
  return "bad value " + std::to_string(outcome.value) + " for " + Name(outcome) + ": the range is " +
         RangeText(*outcome.field);
}

std::string NotReported(const CardOutcome& outcome) {
  if (outcome.field == nullptr) return "the card has not reported its settings yet; nothing was sent";
  return "the card did not report the record that holds " + Name(outcome) + "; nothing was sent";
}

std::string BatteryLow(const CardOutcome& outcome) {
  return "battery low (" + VoltsText(outcome.volts) + "): charge the card before writing firmware";
}

// A write's patience counts from the card's last block.
std::string TimedOut(const CardOutcome& outcome) {
  // If no write began, the only wait was for an acknowledgement. A begun write also quotes the
  // percent it reached.
  if (!outcome.writeStarted) return "the card did not acknowledge within " + Seconds(kDefaultPatience);
  return "the card took no firmware block for " + Seconds(kDefaultPatience) + " (at " + std::to_string(outcome.percent) +
         "%)";
}

std::string NotConfirmed(const CardOutcome& outcome) {
  // No status means the write stopped before the card gave one.
  if (!outcome.status) return "the firmware write ended before the card confirmed the image";
  return "the card did not confirm the written image (status " + Status(*outcome.status) + ")";
}

}  // namespace

// Every refusal has its words here: a refusal added without them does not build.
std::string OutcomeText(const CardOutcome& outcome, const CardState& state) {
  // Read once here for the two block refusals below.
  const BlockAnswer& block = outcome.block;
  switch (outcome.refusal) {
    case CardRefusal::kNone:
      return {};
    case CardRefusal::kNoCard:
      return "no card is connected";
    case CardRefusal::kBusy:
      return "a firmware write is running";
    case CardRefusal::kNoField:
      return "no field given";
    case CardRefusal::kOutOfRange:
      return OutOfRange(outcome);
    case CardRefusal::kNotInFirmware:
      return Name(outcome) + " is not known to firmware " + state.identity.firmwareVersion;
    case CardRefusal::kNotReported:
      return NotReported(outcome);
    case CardRefusal::kBadEffect:
      return "bad effect " + std::to_string(outcome.value) + ": the effects are 1.." + std::to_string(kEffectCount);
    case CardRefusal::kBadImage:
      return "the image is " + std::to_string(outcome.value) + " bytes: it must be 1.." + std::to_string(kMaxImageBytes);
    case CardRefusal::kUntrusted:
    // Both carry their reason already: the trusted lists' reason or the engine's error.
    case CardRefusal::kCardError:
      return outcome.text;
    case CardRefusal::kBatteryLow:
      return BatteryLow(outcome);
    case CardRefusal::kTimedOut:
      return TimedOut(outcome);
    case CardRefusal::kCardGone:
      return "the card was removed";
    case CardRefusal::kBlockMoved:
      return "the card reported taking the block sent at offset " + std::to_string(block.sentOffset) + " at offset " +
             std::to_string(block.cardOffset);
    case CardRefusal::kBlockOverstated:
      return "the card reported taking " + std::to_string(block.cardCount) + " bytes of a block of " +
             std::to_string(block.sentCount);
    case CardRefusal::kAnsweredEarly:
      return "the card confirmed an image that was not written whole";
    case CardRefusal::kNotConfirmed:
      return NotConfirmed(outcome);
    case CardRefusal::kAsleep:
      return "the computer is going to sleep; nothing was sent to the card";
  }
  // Reached only for a value outside the enumerators, since every listed case returns.
  return "the card refused the command";
}

std::string EarlyAnswerText(const CardOutcome& outcome) {
  // An absent status compares unequal to kStatusOk, so it takes the second sentence and is printed
  // as 0x00.
  if (outcome.status == kStatusOk) return "the card confirmed the image before it was sent";
  return "the card answered the end of the write before it was sent (status " + Status(outcome.status.value_or(0)) + ")";
}

}  // namespace t6
