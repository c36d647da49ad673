#pragma once

#include <string>

#include <json/value.h>

namespace t6 {

// One JSON document on one line, UTF-8 as it is; `indented` for a file a person may edit. It is
// always valid UTF-8: a byte of a text (or a member's name) that is not part of UTF-8 is written
// as the four characters \xNN, as t6ctl shows it on a terminal.
std::string JsonText(const Json::Value& value, bool indented = false);

}  // namespace t6
