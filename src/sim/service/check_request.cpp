#include "sim/service/check_request.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

#include "sim/service/utf8.h"

namespace t6::service {

namespace {

constexpr std::string_view kFieldName = "json";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// As a form decoder reads a name or a value: '+' is a space and %XX the byte XX; a '%' without
// two hexadecimal digits stays as it is.
std::string FormDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const int high = text[at] == '%' && at + 2 < text.size() ? HexValue(text[at + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[at + 2]) : -1;
    if (low >= 0) {
      decoded += static_cast<char>(high << 4 | low);
      at += 2;
    } else {
      decoded += text[at] == '+' ? ' ' : text[at];
    }
  }
  return decoded;
}

// jsoncpp throws on input nested deeper than its stack limit; no exception leaves here.
std::optional<Json::Value> ParseJson(std::string_view text) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr)) return std::nullopt;
  } catch (const Json::Exception&) {
    return std::nullopt;
  }
  return root;
}

// The string member `name` of the object `parameters`, when it is UTF-8 text.
bool TakeText(const Json::Value& parameters, const char* name, std::string& text) {
  const Json::Value& member = parameters[name];
  if (!member.isString()) return false;
  text = member.asString();
  return IsUtf8(text);
}

}  // namespace

std::vector<FormField> FormFields(std::string_view body) {
  std::vector<FormField> fields;
  for (std::size_t start = 0; start <= body.size();) {
    const std::size_t end = std::min(body.find('&', start), body.size());
    const std::string_view field = body.substr(start, end - start);
    start = end + 1;
    if (field.empty()) continue;  // "a&&b" or a trailing '&' holds no field there
    const std::size_t equals = std::min(field.find('='), field.size());
    fields.push_back({FormDecoded(field.substr(0, equals)),
                      equals < field.size() ? FormDecoded(field.substr(equals + 1)) : std::string()});
  }
  return fields;
}

std::optional<CheckRequest> ParseCheckRequest(std::string_view body, std::string& problem) {
  const std::vector<FormField> fields = FormFields(body);
  if (fields.size() != 1 || fields[0].name != kFieldName) {
    problem = "expected a form body of one field, json={...}";
    return std::nullopt;
  }
  const auto root = ParseJson(fields[0].value);
  if (!root || !root->isObject()) {
    problem = "the json value is no JSON object";
    return std::nullopt;
  }
  if ((*root)["method"] != "checkVersion") {
    problem = "unknown method";
    return std::nullopt;
  }
  const Json::Value& parameters = (*root)["parameters"];
  CheckRequest request;
  if (!parameters.isObject() || !TakeText(parameters, "hardwareVersion", request.hardwareVersion) ||
      !TakeText(parameters, "softwareVersion", request.softwareVersion) ||
      !TakeText(parameters, "type", request.type)) {
    problem = "parameters needs hardwareVersion, softwareVersion and type as UTF-8 strings";
    return std::nullopt;
  }
  return request;
}

}  // namespace t6::service
