#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/model/params.h"

namespace t6 {

// Why a command was not carried out, or how a firmware write ended.
enum class CardRefusal {
  kNone,            // done
  kNoCard,          // no card is connected
  kBusy,            // a firmware write is running
  kNoField,         // a set that names no field
  kOutOfRange,      // `field`, `value`
  kNotInFirmware,   // `field`: the card's firmware does not know it
  kNotReported,     // `field` of a record the card did not send in this link (none for mix, charge,
                    // play and flash: the card has sent no settings yet); nothing was sent
  kBadEffect,       // `value`: effects are 1 to kEffectCount
  kBadImage,        // `value` bytes: none, or more than kMaxImageBytes
  kUntrusted,       // `text`: the trusted lists' reason
  kBatteryLow,      // `volts`
  kTimedOut,        // the card did not move on for the patience; `percent` during a write
  kCardGone,        // the card went; `percent` during a write
  kCardError,       // `text`: the engine's error (a write the card refused to start or erase)
  kBlockMoved,      // `block`: the card took a block at another offset than it was sent at
  kBlockOverstated, // `block`: the card claims more bytes of a block than it held
  kAnsweredEarly,   // `status`: the card answered the end of the write before the image was sent
  kNotConfirmed,    // `status`: the card did not confirm the written image
  kAsleep,          // the machine is about to sleep; nothing was sent
};

// A block the card answered otherwise than it was sent.
struct BlockAnswer {
  std::uint32_t sentOffset = 0;
  std::uint32_t sentCount = 0;
  std::uint32_t cardOffset = 0;
  std::uint32_t cardCount = 0;
};

// How a command ended, with what its front needs to say why.
struct CardOutcome {
  CardRefusal refusal = CardRefusal::kNone;
  const FieldInfo* field = nullptr;
  // Of a set: the record on the card when it ended; none when the set wrote no record (the card
  // held every value it names already, or it was refused before anything was sent).
  std::optional<RecordKind> record;
  std::int64_t value = 0;  // as it was asked, whatever its range
  double volts = 0;
  int percent = 0;
  std::optional<std::uint8_t> status;
  BlockAnswer block;
  std::string text;
  // Of a firmware write: it began (FlashOptions::onStart was called), so the card may hold part of
  // the image whatever ended it; never for a write refused before it started.
  bool writeStarted = false;

  bool Ok() const { return refusal == CardRefusal::kNone; }
};

// How a command ends that was refused before anything was sent.
CardOutcome RefusedOutcome(CardRefusal refusal, const FieldInfo* field = nullptr, std::int64_t value = 0);

using CardDone = std::function<void(const CardOutcome&)>;

}  // namespace t6
