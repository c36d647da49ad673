/*
 * Follows the card and prints each change it reports to stdout, as "key=value" lines or as one-key
 * JSON objects. Watch hands card.Follow a callback that passes every state and change set to
 * EmitChanges, which writes one line for each kind of change flagged, in a fixed order. Settings
 * go through FormatLines or FormatJson with their trailing newline dropped, so that Emit adds the
 * only one. Once Follow returns, its message goes to stderr and the exit status is kExitNoCard.
 */
#include "ctl/watch.h"

#include <cstdio>
#include <string>

#include "ctl/card_access.h"
#include "ctl/job.h"
#include "ctl/record_text.h"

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
  // Two decimals: 3.7 volts prints as "3.70".
  std::snprintf(text, sizeof text, "%1.2f", volts);
  return text;
}

void EmitValue(const char* key, const std::string& value, bool json) {
  // The value goes into JSON unquoted, so each caller passes bare JSON: true/false, or a number
  // such as {"battery": 3.70}; the text form of the same is battery=3.70.
  Emit(json ? "{\"" + std::string(key) + "\": " + value + "}" : std::string(key) + "=" + value);
}

void EmitSettings(const CardState& state, const std::vector<const FieldInfo*>& fields, bool json) {
  std::vector<FieldValue> values;
  for (const FieldInfo* field : fields) {
    // Only fields the state reports are printed; if none of the changed fields are reported,
    // nothing is printed at all.
    if (state.Reported(*field)) values.push_back({field, state.records.ValueOf(*field)});
  }
  if (values.empty()) return;
  if (json) {
    std::string object = FormatJson(values);
    object.pop_back();  // its newline
    Emit("{\"settings\": " + object + "}");
    return;
  }
  std::string lines = FormatLines(values);
  // FormatLines also ends in a newline; several fields still leave as one Emit, one line each.
  lines.pop_back();
  Emit(lines);
}

void EmitChanges(const CardState& state, const CardChanges& changes, bool json) {
  if (changes.Has(CardChanges::kConnection)) EmitValue("connected", Bool(state.connected), json);
  // A battery with no reported voltage prints 0.00.
  if (changes.Has(CardChanges::kBattery)) EmitValue("battery", Volts(state.batteryVolts.value_or(0)), json);
  if (changes.Has(CardChanges::kWrite)) EmitValue("updating", Bool(state.write.has_value()), json);
  if (changes.Has(CardChanges::kProgress)) EmitValue("progress", std::to_string(state.writePercent), json);
  if (changes.Has(CardChanges::kRecords)) EmitSettings(state, changes.fields, json);
}

}  // namespace

int Watch(CardAccess& card, bool json) {
  const AccessResult end = card.Follow([json](const CardState& state, const CardChanges& changes) {
    EmitChanges(state, changes, json);
  });
  // Whatever ended the follow, the exit status below is the same.
  std::fputs(end.said.c_str(), stderr);
  return kExitNoCard;
}

}  // namespace t6::ctl
