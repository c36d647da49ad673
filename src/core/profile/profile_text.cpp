#include "core/profile/profile_text.h"

#include <algorithm>
#include <memory>

#include <json/reader.h>

#include "core/base/json_text.h"

namespace t6 {

namespace {

constexpr int kMaxProfileDepth = 16;
constexpr const char* kReferenceMembers[] = {"model", "firmware"};

bool IsReference(const std::string& name) {
  return std::any_of(std::begin(kReferenceMembers), std::end(kReferenceMembers),
                     [&name](const char* member) { return name == member; });
}

// jsoncpp's reason, "* Line 1, Column 15\n  Syntax error: value, object or array expected.\n", as
// one line: "Line 1, Column 15: Syntax error: value, object or array expected".
std::string OneLine(std::string problem) {
  if (problem.starts_with("* ")) problem.erase(0, 2);
  std::string line;
  for (char c : problem) {
    if (c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ':';
      c = ' ';
    }
    if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
    line += c;
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == ':' || line.back() == '.')) line.pop_back();
  return line;
}

// The reader ends its input at a NUL, which would hide whatever follows; and it throws on nesting
// deeper than its stack limit, where a profile is one level deep.
bool ParseStrictly(std::string_view text, Json::Value& root, std::string& problem) {
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    problem = "a NUL byte at offset " + std::to_string(nul);
    return false;
  }
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder.settings_["stackLimit"] = kMaxProfileDepth;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  try {
    if (reader->parse(text.data(), text.data() + text.size(), &root, &problem)) return true;
  } catch (const Json::Exception& exception) {
    problem = exception.what();
  }
  problem = OneLine(problem);
  return false;
}

std::optional<Json::Value> ParseJson(std::string_view text, std::string& error) {
  Json::Value root;
  std::string problem;
  if (!ParseStrictly(text, root, problem)) {
    error = "not a JSON profile: " + problem;
    return std::nullopt;
  }
  if (!root.isObject()) {
    error = "a profile is one JSON object of FIELD: VALUE members";
    return std::nullopt;
  }
  return root;
}

std::optional<ProfileEntry> MemberEntry(const FieldTable& table, const std::string& name, const Json::Value& value,
                                        std::string& error) {
  const FieldInfo* field = table.Find(name);
  if (field == nullptr) {
    error = "unknown field '" + name + "' (t6ctl fields lists them)";
    return std::nullopt;
  }
  // Only a number isInt() holds may be read as one: jsoncpp throws for a larger one.
  if (!value.isInt() || value.asInt() < field->min || value.asInt() > field->max) {
    error = "bad value " + JsonText(value).substr(0, 40);
    error.erase(error.find_last_not_of('\n') + 1);
    error += " for " + name + ": the range is " + RangeText(*field);
    return std::nullopt;
  }
  return ProfileEntry{field, value.asInt(), name};
}

bool NamedBefore(const std::vector<ProfileEntry>& entries, const FieldInfo* field) {
  return std::any_of(entries.begin(), entries.end(), [field](const ProfileEntry& entry) { return entry.field == field; });
}

}  // namespace

std::optional<std::vector<ProfileEntry>> ParseProfile(const FieldTable& table, std::string_view text, std::string& error) {
  const auto root = ParseJson(text, error);
  if (!root) return std::nullopt;
  std::vector<ProfileEntry> entries;
  for (const std::string& name : root->getMemberNames()) {
    if (IsReference(name)) continue;
    auto entry = MemberEntry(table, name, (*root)[name], error);
    if (!entry) return std::nullopt;
    if (NamedBefore(entries, entry->field)) {
      error = std::string(entry->field->name) + " is given twice (by its name and its alias)";
      return std::nullopt;
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

std::vector<FieldSetting> ProfileSettings(const std::vector<ProfileEntry>& entries) {
  std::vector<FieldSetting> settings;
  for (const ProfileEntry& entry : entries) settings.push_back({entry.field, entry.value});
  return settings;
}

std::string CardProfileText(const CardState& state, bool english) {
  Json::Value root(Json::objectValue);
  root["model"] = state.identity.model;
  root["firmware"] = state.identity.firmwareVersion;
  for (const FieldInfo* field : state.ReportedFields()) {
    root[std::string(english ? field->alias : field->name)] = state.records.ValueOf(*field);
  }
  return JsonText(root, true);
}

bool CardHoldsProfile(const CardState& state, const std::vector<ProfileEntry>& entries) {
  return !entries.empty() && std::all_of(entries.begin(), entries.end(), [&state](const ProfileEntry& entry) {
    return state.Reported(*entry.field) && state.records.ValueOf(*entry.field) == entry.value;
  });
}

}  // namespace t6
