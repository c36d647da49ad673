/*
 * Turns the field table and a panel snapshot into the JSON the remote page reads, joining text
 * with every string quoted by jsoncpp, and checks a page's "name=value" setting against the same
 * table. OnPage limits both the state sent and the settings taken to the scene field and
 * kPageSliders.
 */
#include "remote/page_state.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include <json/json.h>

#include "core/card/quick_actions.h"

namespace t6::remote {

namespace {

constexpr std::string_view kSceneField = "mode";

// A JSON string of UTF-8 text, written by jsoncpp with the text kept as UTF-8.
std::string Quoted(std::string_view text) {
  // Built once; empty indentation keeps the output on one line, and emitUTF8 writes non-ASCII
  // captions as UTF-8 rather than as escapes.
  static const Json::StreamWriterBuilder writer = [] {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    builder["indentation"] = "";
    return builder;
  }();
  return Json::writeString(writer, Json::Value(std::string(text)));
}

bool OnPage(std::string_view name) {
  return name == kSceneField || std::find(std::begin(kPageSliders), std::end(kPageSliders), name) != std::end(kPageSliders);
}

std::string SliderJson(const FieldInfo& field) {
  return "{\"name\":" + Quoted(field.name) + ",\"min\":" + std::to_string(field.min) + ",\"max\":" +
         std::to_string(field.max) + ",\"offset\":" + std::to_string(field.shownOffset) + ",\"zh\":" + Quoted(field.label) +
         ",\"en\":" + Quoted(field.englishCaption) + "}";
}

std::string SceneNamesJson(const FieldTable& table) {
  std::string names = "[";
  const FieldInfo* scene = table.Find(kSceneField);
  // A table without the scene field gives an empty list, "[]".
  for (const std::string_view name : scene != nullptr ? scene->windowValueNames : std::span<const std::string_view>()) {
    if (names.size() > 1) names += ',';
    names += Quoted(name);
  }
  return names + "]";
}

}  // namespace

std::string FieldsJson(const FieldTable& table) {
  std::string sliders = "[";
  for (const std::string_view name : kPageSliders) {
    const FieldInfo* field = table.Find(name);
    // A slider the table lacks is left out; a comma goes in only after the opening bracket already
    // has an entry, since "[" alone has size 1.
    if (field == nullptr) continue;
    if (sliders.size() > 1) sliders += ',';
    sliders += SliderJson(*field);
  }
  return "{\"sliders\":" + sliders + "],\"scenes\":" + std::to_string(kQuickScenes) + ",\"sceneNames\":" +
         SceneNamesJson(table) + ",\"effects\":" + std::to_string(kQuickEffects) + "}";
}

std::string StateJson(const Snapshot& snapshot) {
  const ctl::PanelState& state = snapshot.state;
  std::string settings = "{";
  for (const auto& [name, value] : state.settings) {
    if (!OnPage(name)) continue;
    if (settings.size() > 1) settings += ',';
    settings += Quoted(name) + ":" + std::to_string(value);
  }
  char battery[32];
  // Two decimals: 3.7 volts is written 3.70.
  std::snprintf(battery, sizeof battery, "%.2f", state.battery);
  const auto flag = [](bool on) { return on ? "true" : "false"; };
  // The closing "}}" ends the settings object and then the outer one.
  return std::string("{\"panel\":") + flag(snapshot.panelThere) + ",\"connected\":" + flag(state.connected) +
         ",\"updating\":" + flag(state.updating) + ",\"battery\":" + battery + ",\"settings\":" + settings + "}}";
}

std::optional<std::pair<std::string, int>> PageSetting(const FieldTable& table, std::string_view body) {
  // Split at the first '=': "micVol=3" gives the name "micVol" and the number "3".
  const std::size_t equals = body.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view name = body.substr(0, equals);
  const std::string_view number = body.substr(equals + 1);
  const FieldInfo* field = table.Find(name);
  // The found field must carry exactly the sent name and be one the page shows.
  if (field == nullptr || field->name != name || !OnPage(name)) return std::nullopt;
  int value = 0;
  // The number must fill the rest of the body: "3x", " 3", "+3", an empty value and one beyond
  // int's range are all refused.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  // Both ends pass: with min 0 and max 10, 10 is taken and 11 refused.
  if (value < field->min || value > field->max) return std::nullopt;
  return std::pair(std::string(name), value);
}

}  // namespace t6::remote
