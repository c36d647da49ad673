#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/trace_sink.h"
#include "core/card/card.h"

namespace t6::ctl {

// How a command on the card ended: the Card's reason, what t6ctl says about it on standard error
// (whole lines, empty for nothing), and for a firmware write whether it started.
struct AccessResult {
  CardRefusal refusal = CardRefusal::kNone;
  std::string said;
  int percent = 0;       // a write's progress when it ended
  bool started = false;  // a write: the card began to take it
  const FieldInfo* field = nullptr;  // the field a set was refused for, when the Card named it
  bool Ok() const { return refusal == CardRefusal::kNone; }
};

// What a command waits for before it runs.
enum class Readiness { kIdentity, kBattery, kRecords };

// The card as t6ctl reaches it: held here (LocalCard) or through the running panel (PanelCard).
// Every command is written once over this; each implementation says its failures in its own words
// and waits as its path allows.
class CardAccess {
 public:
  using Observer = std::function<void(const CardState& state, const CardChanges& changes)>;

  virtual ~CardAccess() = default;

  // Waits until the card can serve the command; a failure's exit status is in `refusal`.
  virtual AccessResult WaitReady(Readiness need) = 0;
  virtual const CardState& State() const = 0;

  virtual AccessResult Set(const std::vector<FieldSetting>& settings, SetScope scope) = 0;
  virtual AccessResult SetMix(bool on) = 0;
  virtual AccessResult SetCharge(bool on) = 0;
  virtual AccessResult PlayEffect(int effect) = 0;
  // `started` is called once as the card begins to take the image, `progress` with each step of it.
  virtual AccessResult Flash(const std::vector<std::uint8_t>& image, bool force, const std::function<void()>& started,
                             const std::function<void(int percent)>& progress) = 0;
  // Tells every change until the card (or the panel) is gone; what to say then.
  virtual AccessResult Follow(const Observer& observe) = 0;

  virtual TraceSink& Trace() = 0;
};

}  // namespace t6::ctl
