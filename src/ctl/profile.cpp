#include "ctl/profile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <json/reader.h>

#include "ctl/json_output.h"

namespace t6::ctl {

namespace {

constexpr std::size_t kMaxProfileLength = 64 * 1024;
constexpr const char* kReferenceMembers[] = {"model", "firmware"};

bool IsReference(const std::string& name) {
  for (const char* member : kReferenceMembers) {
    if (name == member) return true;
  }
  return false;
}

std::optional<Json::Value> ParseJson(std::string_view text, std::string& error) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string problem;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &problem)) {
    error = "not a JSON profile: " + problem.substr(0, problem.find('\n'));
    return std::nullopt;
  }
  if (!root.isObject()) {
    error = "a profile is one JSON object of FIELD: VALUE members";
    return std::nullopt;
  }
  return root;
}

std::optional<Assignment> MemberAssignment(const std::string& name, const Json::Value& value, std::string& error) {
  const auto target = FindField(name);
  if (!target) {
    error = "unknown field '" + name + "' (t6ctl fields lists them)";
    return std::nullopt;
  }
  const FieldInfo& field = *target->field;
  if (!value.isIntegral() || value.asLargestInt() < field.min || value.asLargestInt() > field.max) {
    error = "bad value " + JsonText(value).substr(0, 40);
    error.erase(error.find_last_not_of('\n') + 1);
    error += " for " + name + ": the range is " + RangeText(field);
    return std::nullopt;
  }
  return Assignment{*target, static_cast<std::uint8_t>(value.asUInt())};
}

bool NamedTwice(const std::vector<Assignment>& assignments, const Assignment& next) {
  for (const Assignment& earlier : assignments) {
    if (earlier.target.field == next.target.field) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<Assignment>> ParseProfile(std::string_view text, std::string& error) {
  const auto root = ParseJson(text, error);
  if (!root) return std::nullopt;
  std::vector<Assignment> assignments;
  for (const std::string& name : root->getMemberNames()) {
    if (IsReference(name)) continue;
    const auto assignment = MemberAssignment(name, (*root)[name], error);
    if (!assignment) return std::nullopt;
    if (NamedTwice(assignments, *assignment)) {
      error = std::string(assignment->target.field->name) + " is given twice (by its name and its alias)";
      return std::nullopt;
    }
    assignments.push_back(*assignment);
  }
  return assignments;
}

std::string ProfileText(const std::vector<FieldValue>& values, const std::string& model, const std::string& firmware,
                        bool english) {
  Json::Value root(Json::objectValue);
  root["model"] = model;
  root["firmware"] = firmware;
  for (const FieldValue& value : values) root[std::string(ShownName(*value.field, english))] = value.value;
  return JsonText(root, true);
}

bool ReadProfileSource(const std::string& path, std::string& text, std::string& error) {
  const bool standardInput = path == "-";
  FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  text.resize(kMaxProfileLength + 1);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  const bool failed = std::ferror(file) != 0;
  if (!standardInput) std::fclose(file);
  const std::string shownPath = standardInput ? "standard input" : path;
  if (failed) {
    error = "cannot read " + shownPath;
    return false;
  }
  if (text.size() > kMaxProfileLength) {
    error = shownPath + " is larger than " + std::to_string(kMaxProfileLength) + " bytes; no profile is";
    return false;
  }
  return true;
}

}  // namespace t6::ctl
