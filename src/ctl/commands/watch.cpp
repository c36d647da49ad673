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

// What was said last of each kind: a card that reports the same battery again changes nothing.
class Lines {
 public:
  explicit Lines(bool json) : json_(json) {}

  void Value(const char* key, const std::string& value) {
    std::string& last = last_[key];
    if (last == value) return;
    last = value;
    Emit(json_ ? "{\"" + std::string(key) + "\": " + value + "}" : std::string(key) + "=" + value);
  }

  void Settings(const CardState& state, const std::vector<const FieldInfo*>& fields) {
    std::vector<FieldValue> values;
    for (const FieldInfo* field : fields) {
      if (state.Reported(*field)) values.push_back({field, state.records.ValueOf(*field)});
    }
    if (values.empty()) return;
    std::string text = json_ ? "{\"settings\": " + FormatJson(values) : FormatLines(values);
    text.pop_back();  // its newline
    Emit(json_ ? text + "}" : text);
  }

  void Changes(const CardState& state, const CardChanges& changes) {
    // The card as it is when the watch begins comes first, all at once; in text mode it is told
    // apart from the changes that follow.
    const bool snapshot = !begun_ && changes.Has(CardChanges::kConnection) && changes.Has(CardChanges::kRecords);
    begun_ = true;
    if (snapshot && !json_) Emit("# the card as it is");
    if (changes.Has(CardChanges::kConnection)) {
      Value("connected", Bool(state.connected));
      if (!state.connected) last_.erase("battery");  // the card that comes back reports anew
    }
    if (changes.Has(CardChanges::kBattery) && state.batteryVolts) Value("battery", Volts(*state.batteryVolts));
    if (changes.Has(CardChanges::kWrite)) Value("updating", Bool(state.write.has_value()));
    if (changes.Has(CardChanges::kProgress)) Value("progress", std::to_string(state.writePercent));
    if (changes.Has(CardChanges::kRecords)) Settings(state, changes.fields);
    if (snapshot && !json_) Emit("# changes");
  }

  void Gone() { Value("connected", "false"); }

 private:
  bool json_;
  bool begun_ = false;
  std::map<std::string, std::string> last_;
};

}  // namespace

namespace {

// Follows one card to its end; true when it was removed (rather than the panel gone).
bool FollowCard(CardAccess& card, Lines& lines, std::string& said) {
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
