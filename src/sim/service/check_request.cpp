#include "sim/service/check_request.h"

#include <json/json.h>

#include <memory>

#include "sim/service/utf8.h"

namespace t6::service {

namespace {

constexpr std::string_view kFormName = "json=";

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

std::optional<CheckRequest> ParseCheckRequest(std::string_view body, std::string& problem) {
  if (!body.starts_with(kFormName)) {
    problem = "expected a form body json={...}";
    return std::nullopt;
  }
  const auto root = ParseJson(body.substr(kFormName.size()));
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
