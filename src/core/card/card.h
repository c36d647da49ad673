#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/trace_sink.h"
#include "core/card/card_state.h"
#include "core/card/event_loop.h"
#include "core/hid/hid_device.h"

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
  kBadEffect,       // `value`: effects are 1 to 36
  kBadImage,        // an image of no bytes or more than kMaxImageBytes
  kUntrusted,       // `text`: the trusted lists' reason
  kBatteryLow,      // `volts`
  kTimedOut,        // the card did not move on for the patience; `percent` during a write
  kCardGone,        // the card went; `percent` during a write
  kCardError,       // `text`: the engine's error (a write the card refused to start or erase)
  kBlockMoved,      // `block`: the card took a block at another offset than it was sent at
  kBlockOverstated, // `block`: the card claims more bytes of a block than it held
  kAnsweredEarly,   // `status`: the card answered the end of the write before the image was sent
  kNotConfirmed,    // `status`: the card did not confirm the written image
};

inline constexpr std::size_t kMaxImageBytes = 98304;
inline constexpr int kEffectCount = 36;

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
  std::optional<RecordKind> record;  // of a set: the record on the card when it ended
  int value = 0;
  double volts = 0;
  int percent = 0;
  std::optional<std::uint8_t> status;
  BlockAnswer block;
  std::string text;

  bool Ok() const { return refusal == CardRefusal::kNone; }
};

// How a command ends that was refused before anything was sent.
CardOutcome RefusedOutcome(CardRefusal refusal, const FieldInfo* field = nullptr, int value = 0);

using CardDone = std::function<void(const CardOutcome&)>;

// One field and the value it is to take.
struct FieldSetting {
  const FieldInfo* field = nullptr;
  int value = 0;
};

// Which records a set writes: each record a field names, or only those whose values change.
enum class SetScope { kNamedRecords, kChangedRecords };

struct FlashOptions {
  bool force = false;  // written whatever the battery says
  // Called once as the write starts, before its first packet (a front takes its lock against
  // sleep there); never for a write refused before it started.
  std::function<void()> onStart;
  // A card that has not moved on for the patience: the write ends kTimedOut and nothing more of
  // it is sent (a front that is about to exit), or, without this, the waiting command goes on
  // being sent every second while the card is there, the state telling it silent: a write left
  // half-way leaves the card with no firmware.
  bool endWhenSilent = false;
};

// Told on the loop's thread, never from inside a call of the Card's user.
class CardListener {
 public:
  virtual void OnCardChanged(const CardState& state, const CardChanges& changes) = 0;
  // A failure the user must see, in the engine's words (a window shows it in a box titled "Error").
  virtual void OnCardError(std::string_view text) = 0;

 protected:
  ~CardListener() = default;
};

// The card as every front sees it: hosts the engine and the transport on the loop it is handed,
// keeps the typed state, and carries out the commands, one on the card at a time, in the order
// they came, each with every rule about what may be sent. The engine's trace goes to `trace`.
//
// A command refused before anything was sent calls `done` before it returns; otherwise `done` is
// called from the loop once the card acknowledged it, or with the reason it ended. A command
// that has not moved on (a new step, a firmware block at a new offset) for the patience ends
// kTimedOut, but for a write (FlashOptions::endWhenSilent). A set that the card has not
// acknowledged by its resend gives way to the sets of the same record queued behind it: the
// resend carries their newest values, and they all end as it does.
class Card {
 public:
  Card(EventLoop& loop, CardListener& listener, TraceSink& trace, CardOpener open = OpenCardAt);
  ~Card();
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

  // Opens the card at `address` (see HidDevice::FindAndOpen) and brings the link up with the
  // engine's start mode. What was open before is closed first.
  OpenResult Open(const std::string& address, int startMode);
  // Opens the card anew under the running link: another device went, the card stayed.
  OpenResult Reopen(const std::string& address);
  // Ends the link; commands waiting end kCardGone.
  void Close();

  const CardState& State() const;
  // The fields of the card's model (CardState::table), which every front shows and sets.
  const FieldTable& Table() const;
  // The value `field` is to hold once the sets on the card and queued behind it are done: what a
  // step from the current value builds on, so that quick steps in a row add up.
  int PendingValue(const FieldInfo& field) const;
  void SetPatience(std::chrono::milliseconds patience);

  // All or nothing: every field is checked (range, firmware, reported record) before anything is
  // sent; then one record is written per record in `scope`, each after the one before was taken.
  void Set(std::vector<FieldSetting> settings, SetScope scope, CardDone done);
  void SetMix(bool on, CardDone done);
  void SetCharge(bool on, CardDone done);
  void PlayEffect(int effect, CardDone done);
  // The image's checks (CheckImage), the battery floor unless forced (on the card's first report
  // of the link, waited for up to 600 ms after it identified itself), then the write, which ends
  // kNone only when the card confirmed the image after all of it was sent as it took it.
  void Flash(std::vector<std::uint8_t> image, FlashOptions options, CardDone done);

  // What is wrong with an image whatever card it goes to: its size and the trusted lists.
  static CardOutcome CheckImage(std::span<const std::uint8_t> image);
  // Its size alone, which a front can ask before it copies an image it was handed.
  static CardOutcome CheckImageSize(std::size_t size);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace t6
