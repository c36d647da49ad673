#include "core/base/json_text.h"

#include <json/writer.h>

#include "core/base/visible_text.h"

namespace t6 {

namespace {

// The value with every text, member names too, made valid UTF-8.
Json::Value WithUtf8Texts(const Json::Value& value) {
  if (value.isString()) return Utf8Text(value.asString());
  if (value.isArray()) {
    Json::Value array(Json::arrayValue);
    for (const Json::Value& item : value) array.append(WithUtf8Texts(item));
    return array;
  }
  if (value.isObject()) {
    Json::Value object(Json::objectValue);
    for (auto member = value.begin(); member != value.end(); ++member) {
      object[Utf8Text(member.name())] = WithUtf8Texts(*member);
    }
    return object;
  }
  return value;
}

}  // namespace

std::string JsonText(const Json::Value& value, bool indented) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = indented ? "  " : "";
  builder["emitUTF8"] = true;
  // Enough for every number we write, few enough that 3.72 is not written 3.7200000000000002.
  builder["precision"] = 10;
  // The writer copies a text's bytes as they are, and a reader refuses a document that is no UTF-8.
  return Json::writeString(builder, WithUtf8Texts(value)) + "\n";
}

}  // namespace t6
