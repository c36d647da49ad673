#include "ctl/watch.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "ctl/card_session.h"
#include "ctl/job.h"
#include "ctl/panel_bus.h"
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
  std::snprintf(text, sizeof text, "%1.2f", volts);
  return text;
}

void EmitValue(const char* key, const std::string& value, bool json) {
  Emit(json ? "{\"" + std::string(key) + "\": " + value + "}" : std::string(key) + "=" + value);
}

void EmitSettings(const std::vector<FieldValue>& values, bool json) {
  if (values.empty()) return;
  if (json) {
    std::string object = FormatJson(values);
    object.pop_back();  // its newline
    Emit("{\"settings\": " + object + "}");
    return;
  }
  std::string lines = FormatLines(values);
  lines.pop_back();
  Emit(lines);
}

void EmitChange(const PanelChange& change, const PanelState& state, bool json) {
  if (change.property == "Connected") EmitValue("connected", Bool(state.connected), json);
  if (change.property == "Battery") EmitValue("battery", Volts(state.battery), json);
  if (change.property == "Updating") EmitValue("updating", Bool(state.updating), json);
  if (change.property == "Progress") EmitValue("progress", std::to_string(state.progress), json);
  if (change.property == "Settings") EmitSettings(FieldValues(change.fields), json);
}

// "3.85 V" as the engine keeps it.
std::string BatteryNumber(const std::string& text) { return text.substr(0, text.find(' ')); }

}  // namespace

int WatchOverBus(PanelBus& panel, bool json) {
  const PanelState& state = panel.State();
  panel.WaitUntil([] { return false; }, std::chrono::hours(24 * 365),
                  [&](const PanelChange& change) { EmitChange(change, state, json); });
  Say("the panel left the bus");
  return kExitNoCard;
}

int WatchCard(CardSession& session, bool json) {
  EmitValue("connected", Bool(true), json);
  const mfi& engine = session.Engine();
  int seen = session.BatteryReports();
  bool settingsShown = false;
  for (;;) {
    if (!settingsShown && session.RecordsReceived()) {
      settingsShown = true;
      EmitSettings(ReceivedFieldValues(engine), json);
    }
    if (session.BatteryReports() != seen) {
      seen = session.BatteryReports();
      EmitValue("battery", BatteryNumber(engine.BatteryText()), json);
    }
    // A card that is quiet for a while is not gone: following goes on until it is.
    const SessionEnd end = session.RunUntil([&] {
      return session.BatteryReports() != seen || (!settingsShown && session.RecordsReceived());
    });
    if (end == SessionEnd::kCardGone) break;
  }
  EmitValue("connected", Bool(false), json);
  return kExitNoCard;
}

}  // namespace t6::ctl
