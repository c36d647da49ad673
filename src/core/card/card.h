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

#include "core/base/image_size.h"
#include "core/base/trace_sink.h"
#include "core/card/card_outcome.h"
#include "core/card/card_state.h"
#include "core/card/event_loop.h"
#include "core/hid/hid_device.h"

namespace t6 {

inline constexpr int kEffectCount = 36;
// How long the Card waits for the card to move on before a command ends kTimedOut, unless a front
// sets another patience.
inline constexpr std::chrono::seconds kDefaultPatience{10};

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
  // What Open would refuse in `address` before it looks for the card, as Open says it; empty for
  // an address it takes.
  static std::string AddressProblem(std::string_view address);
  // Ends the link; commands waiting end kCardGone.
  void Close();

  const CardState& State() const;
  // The fields of the card's model (CardState::table), which every front shows and sets.
  const FieldTable& Table() const;
  // The value `field` is to hold once the sets on the card and queued behind it are done: what a
  // step from the current value builds on, so that quick steps in a row add up.
  int PendingValue(const FieldInfo& field) const;
  void SetPatience(std::chrono::milliseconds patience);
  // The machine is about to sleep (true) or woke (false). In between, every command not yet on
  // the card ends kAsleep, a firmware write above all: the link may not outlast the sleep, and a
  // write cut there leaves the card without firmware. What is on the card goes on.
  void SetAsleep(bool asleep);
  // Whether a set of `settings` in the changed records' scope would write anything now: the card
  // sent the record of a field in this link and the field's value differs from its PendingValue.
  // A view asks before it sends, so that a control moved back where the card holds it sends nothing.
  bool ChangesAnything(const std::vector<FieldSetting>& settings) const;

  // All or nothing: every field is checked (range, firmware, reported record) before anything is
  // sent; then one record is written per record in `scope`, each after the one before was taken.
  void Set(std::vector<FieldSetting> settings, SetScope scope, CardDone done);
  void SetMix(bool on, CardDone done);
  void SetCharge(bool on, CardDone done);
  // An effect outside 1..kEffectCount, however far, ends kBadEffect with the number as asked.
  void PlayEffect(std::int64_t effect, CardDone done);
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
