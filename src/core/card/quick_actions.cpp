/*
 * Carries out the quick actions on a Card and keeps the microphone level from before a mute in a
 * small file. Carry wraps the caller's callback with Traced, which writes one trace line for any
 * outcome that is not Ok, then dispatches by kind. Each action checks what it needs in the card's
 * state. It then either tells the wrapped callback a refusal at once or hands a Set or PlayEffect
 * command to the Card along with it. ToggleMute pairs WriteMicMemory on the way down with
 * ReadMicMemory on the way back up.
 */
#include "core/card/quick_actions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/base/user_file.h"
#include "core/base/xdg_folders.h"

namespace t6 {

namespace {

// Cap on the memory file's bytes when read. A level written by WriteMicMemory is a few digits and
// a newline.
constexpr std::size_t kMaxMemoryBytes = 64;

// Each of these dereferences Find's result, so the state's table must know "micVol" and "mode".
const FieldInfo& MicField(const CardState& state) { return *state.table->Find("micVol"); }
const FieldInfo& SceneField(const CardState& state) { return *state.table->Find("mode"); }

void Tell(const CardDone& done, const CardOutcome& outcome) {
  if (done) done(outcome);
}

// Names the action for the trace line. A kMicStep with number 0 reads as microphone down.
std::string ActionName(QuickAction action) {
  const std::string number = std::to_string(action.number);
  switch (action.kind) {
    case QuickAction::Kind::kScene:
      return "scene " + number;
    case QuickAction::Kind::kPlayEffect:
      return "effect " + number;
    case QuickAction::Kind::kToggleMute:
      return "mute";
    case QuickAction::Kind::kMicStep:
      return action.number > 0 ? "microphone up" : "microphone down";
  }
  return "?";
}

// Words for the trace line. A refusal not named here falls back to the outcome's own text, or to a
// generic sentence when it has none.
std::string RefusalText(const CardOutcome& outcome) {
  switch (outcome.refusal) {
    case CardRefusal::kNoCard:
      return "no card is connected";
    case CardRefusal::kBusy:
      return "a firmware write is running";
    case CardRefusal::kNotReported:
      return "the card has not reported " + std::string(outcome.field ? outcome.field->name : "its settings") + " yet";
    case CardRefusal::kOutOfRange:
      return "no such action";
    case CardRefusal::kTimedOut:
      return "the card did not answer";
    case CardRefusal::kCardGone:
      return "the card went";
    default:
      return outcome.text.empty() ? "the card refused it" : outcome.text;
  }
}

// The file's folders, each made 0700 when missing, as the XDG base directory rules ask: the state
// folder itself may not exist yet on a fresh account. Something else in the way is found when the
// file is written.
bool MakeMemoryFolders(const std::string& path, std::string& reason) {
  // Walks the parent path one component at a time. For
  // /home/u/.local/state/t6panel/microphone-level it tries /, /home and so on up to t6panel.
  // Folders that already exist keep their modes, since mkdir fails on them with EEXIST.
  std::filesystem::path made;
  for (const std::filesystem::path& part : std::filesystem::path(path).parent_path()) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      reason = made.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string MicMemoryPath() {
  const std::string state = XdgStateHome();
  return state.empty() ? std::string() : state + "/t6panel/microphone-level";
}

std::optional<int> ReadMicMemory(const std::string& path, const FieldInfo& mic) {
  if (path.empty()) return std::nullopt;
  const FileText file = ReadUserFile(path, kMaxMemoryBytes);
  if (file.status != FileStatus::kOk) return std::nullopt;
  // Trailing newlines and spaces are dropped, so "7\n" reads as 7. Anything else after the digits,
  // or no digits at all, gives no level.
  std::string_view text = file.bytes;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  int level = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  // Zero is refused as well: ToggleMute only writes a level that was not 0, so a 0 in the file is
  // not one a mute left.
  if (level < 1 || level > mic.max) return std::nullopt;
  return level;
}

bool WriteMicMemory(const std::string& path, int level, std::string& reason) {
  if (path.empty()) {
    reason = "no folder of the user's to keep it in";
    return false;
  }
  if (!MakeMemoryFolders(path, reason)) return false;
  // The program's own file: a link placed at its name is never followed to what it leads to.
  return ReplaceOwnFile(path, std::to_string(level) + "\n", reason);
}

bool MicMuted(const CardState& state) {
  return state.Reported(MicField(state)) && state.records.ValueOf(MicField(state)) == 0;
}

std::optional<int> CurrentScene(const CardState& state) {
  if (!state.Reported(SceneField(state))) return std::nullopt;
  // The record counts scenes from 0, as SelectScene sends scene - 1, so a record of 2 is scene 3.
  return state.records.ValueOf(SceneField(state)) + 1;
}

bool TakesQuickActions(const CardState& state) { return state.connected && !state.write; }

QuickActions::QuickActions(Card& card, TraceSink& trace, std::string memoryPath)
    : card_(card), trace_(trace), memoryPath_(std::move(memoryPath)) {}

void QuickActions::Carry(QuickAction action, CardDone done) {
  CardDone traced = Traced(action, std::move(done));
  switch (action.kind) {
    case QuickAction::Kind::kScene:
      return SelectScene(action.number, std::move(traced));
    case QuickAction::Kind::kPlayEffect:
      return PlayEffect(action.number, std::move(traced));
    case QuickAction::Kind::kToggleMute:
      return ToggleMute(std::move(traced));
    case QuickAction::Kind::kMicStep:
      return StepMic(action.number, std::move(traced));
  }
}

// The Card may end the command after whoever asked is gone (a menu closed), so the line goes to
// the trace, which outlives both, and not through this object.
CardDone QuickActions::Traced(QuickAction action, CardDone done) {
  return [&trace = trace_, action, done = std::move(done)](const CardOutcome& outcome) {
    if (!outcome.Ok()) trace.WriteLine("quick action " + ActionName(action) + " not done: " + RefusalText(outcome));
    Tell(done, outcome);
  };
}

void QuickActions::SelectScene(int scene, CardDone done) {
  const FieldInfo& field = SceneField(card_.State());
  // Only the range is checked here. Any other condition is left to Card::Set, whose outcome
  // reaches done.
  if (scene < 1 || scene > kQuickScenes) return Tell(done, RefusedOutcome(CardRefusal::kOutOfRange, &field, scene));
  card_.Set({{&field, scene - 1}}, SetScope::kNamedRecords, std::move(done));
}

void QuickActions::PlayEffect(int place, CardDone done) {
  if (place < 1 || place > kQuickEffects) return Tell(done, RefusedOutcome(CardRefusal::kOutOfRange, nullptr, place));
  const CardState& state = card_.State();
  if (!state.connected) return Tell(done, RefusedOutcome(CardRefusal::kNoCard));
  const FieldInfo& field = EffectPlaceField(state, place);
  if (!state.Reported(field)) return Tell(done, RefusedOutcome(CardRefusal::kNotReported, &field));
  // The card is asked to play the effect that the place's field reports, not the place number
  // itself.
  card_.PlayEffect(state.records.ValueOf(field), std::move(done));
}

void QuickActions::ToggleMute(CardDone done) {
  const CardState& state = card_.State();
  if (!state.connected) return Tell(done, RefusedOutcome(CardRefusal::kNoCard));
  const FieldInfo& mic = MicField(state);
  if (!state.Reported(mic)) return Tell(done, RefusedOutcome(CardRefusal::kNotReported, &mic));
  // PendingValue's level decides the direction: 0 unmutes, and anything else mutes.
  const int level = card_.PendingValue(mic);
  // Unmute goes to the kept level, or to kUnmutedMicLevel when the file is missing, unreadable or
  // out of range.
  if (level == 0) return SetMic(ReadMicMemory(memoryPath_, mic).value_or(kUnmutedMicLevel), std::move(done));
  // Silence comes first: a level that cannot be kept costs the way back, not the mute.
  std::string reason;
  if (!WriteMicMemory(memoryPath_, level, reason)) {
    trace_.WriteLine("the microphone level before the mute could not be kept: " + reason);
  }
  SetMic(0, std::move(done));
}

void QuickActions::StepMic(int step, CardDone done) {
  const CardState& state = card_.State();
  if (!state.connected) return Tell(done, RefusedOutcome(CardRefusal::kNoCard));
  const FieldInfo& mic = MicField(state);
  if (!state.Reported(mic)) return Tell(done, RefusedOutcome(CardRefusal::kNotReported, &mic));
  const int level = card_.PendingValue(mic);
  // Kept inside the field's range. At the bottom with step -1, wanted equals level, so nothing is
  // sent and done gets a default CardOutcome.
  const int wanted = std::clamp(level + step, static_cast<int>(mic.min), static_cast<int>(mic.max));
  if (wanted == level) return Tell(done, CardOutcome{});
  SetMic(wanted, std::move(done));
}

void QuickActions::SetMic(int level, CardDone done) {
  card_.Set({{&MicField(card_.State()), level}}, SetScope::kNamedRecords, std::move(done));
}

}  // namespace t6
