#pragma once

#include <optional>
#include <string>

#include "core/base/trace_sink.h"
#include "core/card/card.h"
#include "core/card/effect_places.h"

namespace t6 {

// The card's live controls for a hand that is busy elsewhere: the tray's items and the desktop's
// shortcuts each carry them out here, whoever asked, so that they mean the same everywhere.
struct QuickAction {
  enum class Kind {
    kScene,       // `number` 1-4: chat, singing, shouting MC, other, as the window's scene buttons
    kPlayEffect,  // `number` 1-4: plays the effect the card's button of that place carries
                  // (left, top, right, bottom), as the card's own buttons do
    kToggleMute,  // the microphone volume to 0, or back to the level it had before
    kMicStep,     // `number` +1 or -1: the microphone volume one step, stopping at its range
  };
  Kind kind;
  int number = 0;
};

inline constexpr int kQuickScenes = 4;
inline constexpr int kQuickEffects = kEffectPlaces;
// Where an unmute goes when no level before the mute is known: the middle of the range.
inline constexpr int kUnmutedMicLevel = 5;

// The file that keeps the microphone's level from before a mute, across starts of the panel:
// $XDG_STATE_HOME/t6panel/microphone-level; empty when the user has no folders.
std::string MicMemoryPath();
// The level kept at `path`, when it holds one a mute could have left (1 to the top of `mic`).
std::optional<int> ReadMicMemory(const std::string& path, const FieldInfo& mic);
// Keeps `level` at `path`, making its folder when missing; false with `reason` when it cannot.
bool WriteMicMemory(const std::string& path, int level, std::string& reason);

// The microphone volume is reported and at 0.
bool MicMuted(const CardState& state);
// The scene (1-4) the card reported, when it did.
std::optional<int> CurrentScene(const CardState& state);
// The card takes quick actions: it is there and no firmware write runs.
bool TakesQuickActions(const CardState& state);

class QuickActions {
 public:
  // `memoryPath` keeps the level from before a mute; empty keeps none. `trace` outlives the card's
  // commands, which may end after this object is gone.
  QuickActions(Card& card, TraceSink& trace, std::string memoryPath = MicMemoryPath());

  // Carries `action` out on the card; `done` as the Card's commands call it. A step that would
  // leave the range, or a mute's level that cannot be kept, sends nothing or mutes all the same;
  // a refusal and a level not kept each leave one trace line.
  void Carry(QuickAction action, CardDone done = {});

 private:
  void SelectScene(int scene, CardDone done);
  void PlayEffect(int place, CardDone done);
  void ToggleMute(CardDone done);
  void StepMic(int step, CardDone done);
  void SetMic(int level, CardDone done);
  CardDone Traced(QuickAction action, CardDone done);

  Card& card_;
  TraceSink& trace_;
  std::string memoryPath_;
};

}  // namespace t6
