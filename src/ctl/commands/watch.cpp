#include "ctl/commands/watch.h"

#include <cstdio>
#include <map>
#include <string>

#include "ctl/access/card_access.h"
#include "ctl/commands/options.h"
#include "ctl/commands/job.h"
#include "ctl/text/record_text.h"

namespace t6::ctl {

namespace {

// Each line leaves at once, so that a pipe follows the card live.
void Emit(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string Volts(double volts) {
  char text[32];
  std::snprintf(text, sizeof text, "%1.2f", volts);
  return text;
}

// What was said last of each kind and of each setting, kept while the card comes and goes: a card
// that reports the same battery again, or comes back with the same settings, changes nothing.
class Lines {
 public:
  explicit Lines(bool json) : json_(json) {}

  // The card as it is when it is first followed comes first, all at once; in text mode it is told
  // apart from the changes that follow. A card followed again (back after it went) says only what
  // differs from before.
  void Snapshot(const CardState& state) {
    const bool first = !begun_;
    begun_ = true;
    if (first && !json_) Emit("# the card as it is");
    CardChanges all;
    all.parts = CardChanges::kConnection | CardChanges::kBattery | CardChanges::kRecords;
    Changes(state, all);
    if (first && !json_) Emit("# changes");
  }

  void Changes(const CardState& state, const CardChanges& changes) {
    if (changes.Has(CardChanges::kConnection)) {
      Value("connected", Bool(state.connected));
      if (!state.connected) last_.erase("battery");  // the card that comes back reports anew
    }
    if (changes.Has(CardChanges::kBattery) && state.batteryVolts) Value("battery", Volts(*state.batteryVolts));
    if (changes.Has(CardChanges::kWrite)) Value("updating", Bool(state.write.has_value()));
    // A write's progress is told while it runs; the card gone from it has no progress to tell.
    if (changes.Has(CardChanges::kProgress) && state.write) Value("progress", std::to_string(state.writePercent));
    if (changes.Has(CardChanges::kRecords)) Settings(state);
  }

  void Gone() { Value("connected", "false"); }

 private:
  void Value(const char* key, const std::string& value) {
    std::string& last = last_[key];
    if (last == value) return;
    last = value;
    Emit(json_ ? "{\"" + std::string(key) + "\": " + value + "}" : std::string(key) + "=" + value);
  }

  // The settings whose values differ from the ones said last, in get's order.
  void Settings(const CardState& state) {
    std::vector<FieldValue> values;
    for (const FieldValue& value : ReportedFieldValues(state)) {
      const auto [last, added] = settings_.try_emplace(value.field, value.value);
      if (!added && last->second == value.value) continue;
      last->second = value.value;
      values.push_back(value);
    }
    if (values.empty()) return;
    std::string text = json_ ? "{\"settings\": " + FormatJson(values) : FormatLines(values);
    text.pop_back();  // its newline
    Emit(json_ ? text + "}" : text);
  }

  bool json_;
  bool begun_ = false;
  std::map<std::string, std::string> last_;
  std::map<const FieldInfo*, int> settings_;
};

// Follows one card to its end; true when it was removed (rather than the panel gone).
bool FollowCard(CardAccess& card, Lines& lines, std::string& said) {
  lines.Snapshot(card.State());
  const AccessResult end = card.Follow([&lines](const CardState& state, const CardChanges& changes) {
    lines.Changes(state, changes);
  });
  lines.Gone();
  said = end.said;
  return end.said.empty();
}

}  // namespace

int Watch(CardAccess& card, const Job& job) {
  Lines lines(job.json);
  std::string said;
  if (FollowCard(card, lines, said)) SayFor(job.command, "the card was removed");
  std::fputs(said.c_str(), stderr);
  return kExitNoCard;
}

int WatchFollowing(CardAccess& first, const Job& job, const CardOpener& reopen) {
  Lines lines(job.json);
  std::string said;
  if (!FollowCard(first, lines, said)) {
    std::fputs(said.c_str(), stderr);
    return kExitNoCard;
  }
  for (;;) {
    int status = kExitDone;
    const std::unique_ptr<CardAccess> card = reopen(status);
    if (!card) return status;
    if (const AccessResult ready = card->WaitReady(Readiness::kRecords); !ready.Ok()) continue;
    if (!FollowCard(*card, lines, said)) {
      std::fputs(said.c_str(), stderr);
      return kExitNoCard;
    }
  }
}

}  // namespace t6::ctl
