#include "core/profile/profile_text.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <json/reader.h>

#include "core/base/json_text.h"
#include "core/model/field_names.h"

namespace t6 {

namespace {

constexpr int kMaxProfileDepth = 16;
constexpr const char* kReferenceMembers[] = {"model", "firmware"};

bool IsReference(const std::string& name) {
  return std::any_of(std::begin(kReferenceMembers), std::end(kReferenceMembers),
                     [&name](const char* member) { return name == member; });
}

std::string Uncapitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// A reason as a part of a sentence: without the full stop and line end it came with.
std::string WithoutEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '.')) text.pop_back();
  return text;
}

// jsoncpp's reasons, "* Line 1, Column 15\n  Syntax error: value, object or array expected.\n* Line
// 1, Column 15\n  A valid JSON document…", as one sentence of the first: "value, object or array
// expected at line 1, column 15".
std::string FirstReason(std::string problem) {
  if (problem.starts_with("* ")) problem.erase(0, 2);
  if (const auto next = problem.find("\n* "); next != std::string::npos) problem.erase(next);
  const auto newline = problem.find('\n');
  if (newline == std::string::npos) return Uncapitalised(WithoutEnd(problem));
  std::string reason = problem.substr(newline + 1);
  reason.erase(0, reason.find_first_not_of(' '));
  if (reason.starts_with("Syntax error: ")) reason.erase(0, std::string_view("Syntax error: ").size());
  std::string place = problem.substr(0, newline);
  std::transform(place.begin(), place.end(), place.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return Uncapitalised(WithoutEnd(reason)) + " at " + place;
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
  problem = FirstReason(problem);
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

// A member's value as set takes it: a number on the scale of the name it is given by, a text as
// set reads its values, or true or false for a switch.
std::optional<std::uint8_t> MemberValue(const NamedField& named, const Json::Value& value) {
  // Only a number isInt() holds may be read as one: jsoncpp throws for a larger one.
  if (value.isInt()) return CardValueOf(named, value.asInt());
  if (value.isString()) return CardValueOf(named, value.asString());
  if (value.isBool() && IsSwitch(*named.field)) return static_cast<std::uint8_t>(value.asBool() ? 1 : 0);
  return std::nullopt;
}

std::optional<ProfileEntry> MemberEntry(const FieldTable& table, const std::string& name, const Json::Value& value,
                                        std::string& error) {
  const std::optional<NamedField> named = NameField(table, name, error);
  if (!named) return std::nullopt;
  if (const std::optional<std::uint8_t> cardValue = MemberValue(*named, value)) {
    return ProfileEntry{named->field, *cardValue, name};
  }
  error = "bad value " + JsonText(value).substr(0, 40);
  error.erase(error.find_last_not_of('\n') + 1);
  error += " for " + name + ": " + TakesText(*named);
  return std::nullopt;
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
      error = std::string(entry->field->name) + " is given twice (by two of its names)";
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
    const NamedField named{field, english};
    root[std::string(english ? field->alias : field->name)] = named.Shown(state.records.ValueOf(*field));
  }
  return JsonText(root, true);
}

bool CardHoldsProfile(const CardState& state, const std::vector<ProfileEntry>& entries) {
  return !entries.empty() && std::all_of(entries.begin(), entries.end(), [&state](const ProfileEntry& entry) {
    return state.Reported(*entry.field) && state.records.ValueOf(*entry.field) == entry.value;
  });
}

}  // namespace t6
