/*
 * Reads, checks and writes saved profiles. ReadProfileSource fills a text from a file or standard
 * input, reading at most kMaxProfileLength bytes. ParseProfile takes that text through ParseJson
 * and ParseStrictly, then makes each member into a checked Assignment with MemberAssignment, and
 * stops at the first error with a one-line reason in `error`. ProfileText goes the other way: it
 * writes one JSON object with "model", "firmware" and each value under its card name or alias.
 */
#include "ctl/profile.h"

#include <unistd.h>

#include <memory>

#include <json/reader.h>

#include "core/base/user_file.h"
#include "ctl/json_output.h"

namespace t6::ctl {

namespace {

// The limit on bytes read from a profile source; ReadProfileSource gives a source above it its own
// message.
constexpr std::size_t kMaxProfileLength = 1024 * 1024;
// Given to the reader as its stackLimit. A profile needs only one level, so deeper nesting fails
// the parse and does not throw out of ParseStrictly.
constexpr int kMaxProfileDepth = 16;
// Members that a profile carries for reference; ParseProfile skips them and does not look them up
// as fields.
constexpr const char* kReferenceMembers[] = {"model", "firmware"};

bool IsReference(const std::string& name) {
  for (const char* member : kReferenceMembers) {
    if (name == member) return true;
  }
  return false;
}

// jsoncpp's reason, "* Line 1, Column 15\n  Syntax error: value, object or array expected.\n", as
// one line: "Line 1, Column 15: Syntax error: value, object or array expected".
std::string OneLine(std::string problem) {
  if (problem.starts_with("* ")) problem.erase(0, 2);
  std::string line;
  for (char c : problem) {
    if (c == '\n') {
      // A newline ends one part of the reason. It turns into a colon, unless the text so far ends
      // in a space, and then into a space.
      if (!line.empty() && line.back() != ' ') line += ':';
      c = ' ';
    }
    // Drops leading spaces and any space that follows another, so "\n  " between two parts becomes
    // a single ": ".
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
  // jsoncpp's strict mode refuses comments, text after the root value and duplicate keys, among
  // other things.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  // Set after strictMode, so this depth overrides the stack limit that strict mode chose.
  builder.settings_["stackLimit"] = kMaxProfileDepth;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  try {
    // A false return leaves the reader's reason in `problem`, and a throw replaces it with the
    // exception text. Both reach OneLine.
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
  // Valid JSON that is not an object (an array, number or string) is refused, since only an
  // object's members can name fields.
  if (!root.isObject()) {
    error = "a profile is one JSON object of FIELD: VALUE members";
    return std::nullopt;
  }
  return root;
}

std::optional<Assignment> MemberAssignment(const std::string& name, const Json::Value& value, std::string& error) {
  // Names and aliases both resolve through FindField, so one profile may mix them.
  const auto target = FindField(name);
  if (!target) {
    error = "unknown field '" + name + "' (t6ctl fields lists them)";
    return std::nullopt;
  }
  const FieldInfo& field = *target->field;
  // A value that is not integral, or is outside field.min..field.max on the 64-bit reading, is
  // refused here. The narrowing cast below therefore only sees accepted values.
  if (!value.isIntegral() || value.asLargestInt() < field.min || value.asLargestInt() > field.max) {
    // The value's JSON text is cut to 40 characters so a long string or object cannot flood the
    // message. Any trailing newlines are trimmed next.
    error = "bad value " + JsonText(value).substr(0, 40);
    error.erase(error.find_last_not_of('\n') + 1);
    error += " for " + name + ": the range is " + RangeText(field);
    return std::nullopt;
  }
  Assignment assignment{*target, static_cast<std::uint8_t>(value.asUInt())};
  // `typed` keeps the member name as it was written.
  assignment.typed = name;
  return assignment;
}

}  // namespace

std::optional<std::vector<Assignment>> ParseProfile(std::string_view text, std::string& error) {
  const auto root = ParseJson(text, error);
  if (!root) return std::nullopt;
  std::vector<Assignment> assignments;
  // Members are taken in getMemberNames order, and the first bad member ends the whole parse with
  // its error.
  for (const std::string& name : root->getMemberNames()) {
    if (IsReference(name)) continue;
    const auto assignment = MemberAssignment(name, (*root)[name], error);
    if (!assignment) return std::nullopt;
    // NamedTwice compares the fields themselves, so the same field given once by its name and once
    // by its alias is refused here.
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
  // Each field is keyed by ShownName, so with `english` the aliases are written instead of the
  // card names.
  for (const FieldValue& value : values) root[std::string(ShownName(*value.field, english))] = value.value;
  return JsonText(root, true);
}

bool ReadProfileSource(const std::string& path, std::string& text, std::string& error) {
  const bool standardInput = path == "-";
  // "-" picks standard input, and both kinds of read are bounded by kMaxProfileLength.
  FileText read = standardInput ? ReadBounded(STDIN_FILENO, kMaxProfileLength) : ReadUserFile(path, kMaxProfileLength);
  const std::string shownPath = standardInput ? "standard input" : path;
  // Too large is reported before the general failure, so the message gives the limit instead of a
  // read error.
  if (read.status == FileStatus::kTooLarge) {
    error = shownPath + " is larger than " + std::to_string(kMaxProfileLength) + " bytes; no profile is";
    return false;
  }
  if (read.status != FileStatus::kOk) {
    error = "cannot read " + shownPath + ": " + read.reason;
    return false;
  }
  text = std::move(read.bytes);
  return true;
}

}  // namespace t6::ctl
