#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <set>
#include <string>

namespace t6::test {

// A JSON document read strictly, as a careful reader takes it (a member named twice makes it
// none); null, and a failure of the test, for a text that is no JSON.
inline Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string problem;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &problem)) << problem << "\n" << text;
  return value;
}

inline std::set<std::string> Members(const Json::Value& object) {
  const auto names = object.getMemberNames();
  return {names.begin(), names.end()};
}

}  // namespace t6::test
