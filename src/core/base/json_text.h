#pragma once

#include <string>

#include <json/value.h>

namespace t6 {

// One JSON document on one line, UTF-8 as it is; `indented` for a file a person may edit.
std::string JsonText(const Json::Value& value, bool indented = false);

}  // namespace t6
