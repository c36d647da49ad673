#include "sim/service/version_order.h"

#include <algorithm>
#include <compare>

namespace t6::service {

namespace {

bool IsNumber(std::string_view part) {
  return !part.empty() && std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers of any length, without converting them: fewer digits after the leading zeros is smaller.
std::strong_ordering ComparePart(std::string_view a, std::string_view b) {
  if (!IsNumber(a) || !IsNumber(b)) return a.compare(b) <=> 0;
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

// The part up to the next dot, taken off `version`; "0" once it is used up.
std::string_view TakePart(std::string_view& version) {
  if (version.empty()) return "0";
  const std::size_t dot = std::min(version.find('.'), version.size());
  const std::string_view part = version.substr(0, dot);
  version.remove_prefix(std::min(dot + 1, version.size()));
  return part;
}

}  // namespace

bool IsOlderVersion(std::string_view reported, std::string_view offered) {
  while (!reported.empty() || !offered.empty()) {
    const auto order = ComparePart(TakePart(reported), TakePart(offered));
    if (order != 0) return order < 0;
  }
  return false;
}

}  // namespace t6::service
