#pragma once

#include <string>

#include <json/value.h>

namespace t6::ctl {

// Every field the command line knows: name, alias, range, record, the firmware it needs and what
// it does; as an aligned table, or as a JSON array of objects.
std::string FieldTable();
Json::Value FieldList();

}  // namespace t6::ctl
