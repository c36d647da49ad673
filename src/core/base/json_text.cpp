#include "core/base/json_text.h"

#include <json/writer.h>

namespace t6 {

std::string JsonText(const Json::Value& value, bool indented) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = indented ? "  " : "";
  builder["emitUTF8"] = true;
  // Enough for every number we write, few enough that 3.72 is not written 3.7200000000000002.
  builder["precision"] = 10;
  return Json::writeString(builder, value) + "\n";
}

}  // namespace t6
