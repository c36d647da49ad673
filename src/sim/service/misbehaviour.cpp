/*
 * Turns a --misbehave text into a Misbehaviour and looks one up by fault and route.
 * ParseMisbehaviour takes an optional "@route" off the end, then an optional ":argument", and
 * matches what is left against the name table. Slow and redirect need an argument and the other
 * faults refuse one. Find returns the first entry for the fault whose route is unset or equal, and
 * Applies only asks whether there is one.
 */
#include "sim/service/misbehaviour.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

namespace t6::service {

namespace {

// The longest delay slow takes, 600000 ms or ten minutes; a larger value fails the parse.
constexpr std::uint32_t kMostSlowMs = 600000;

struct FaultName {
  std::string_view name;
  Fault fault;
  // Whether the fault takes an @route; false for the faults bound to the check's answer or the
  // image's download.
  bool anyRoute;
};

constexpr std::array<FaultName, 12> kFaultNames{{
    {"not-found", Fault::kNotFound, true},
    {"not-json", Fault::kNotJson, true},
    {"slow", Fault::kSlow, true},
    {"gzip", Fault::kGzip, true},
    {"redirect", Fault::kRedirect, true},
    {"wrong-checksum", Fault::kWrongChecksum, false},
    {"string-filesize", Fault::kStringFilesize, false},
    {"negative-filesize", Fault::kNegativeFilesize, false},
    {"array-description", Fault::kArrayDescription, false},
    {"huge-filesize", Fault::kHugeFilesize, false},
    {"short-body", Fault::kShortBody, false},
    {"first-download-short", Fault::kFirstDownloadShort, false},
}};

constexpr std::array<std::pair<std::string_view, Route>, 3> kRouteNames{{
    {"check", Route::kCheck},
    {"firmware", Route::kFirmware},
    {"page", Route::kPage},
}};

std::optional<std::chrono::milliseconds> ParseMs(std::string_view text) {
  std::uint32_t ms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  // Refuses an empty text, a sign, trailing text such as "250ms", a value that overflows 32 bits
  // and anything above kMostSlowMs.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || ms > kMostSlowMs) {
    return std::nullopt;
  }
  return std::chrono::milliseconds(ms);
}

std::optional<int> ParseRedirectStatus(std::string_view text) {
  for (const int status : {301, 302, 303, 307, 308}) {
    // An exact match, so "0307" or " 307" fail.
    if (text == std::to_string(status)) return status;
  }
  return std::nullopt;
}

// Splits "HEAD<mark>TAIL" at the last `mark`, leaving `text` the head.
std::optional<std::string_view> TakeTail(std::string_view& text, char mark) {
  const auto at = text.rfind(mark);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view tail = text.substr(at + 1);
  text = text.substr(0, at);
  return tail;
}

}  // namespace

std::optional<Misbehaviour> ParseMisbehaviour(std::string_view text) {
  // The route comes off first, then the argument. "redirect:307@check" gives route "check",
  // argument "307" and name "redirect", while "slow@check:5" leaves no argument and fails.
  const auto routeName = TakeTail(text, '@');
  const auto argument = TakeTail(text, ':');
  const auto name = std::ranges::find(kFaultNames, text, &FaultName::name);
  const bool valued = name != kFaultNames.end() && (name->fault == Fault::kSlow || name->fault == Fault::kRedirect);
  if (name == kFaultNames.end() || valued != argument.has_value()) return std::nullopt;
  Misbehaviour misbehaviour{name->fault, std::nullopt, {}};
  if (name->fault == Fault::kSlow) {
    const auto ms = ParseMs(*argument);
    if (!ms) return std::nullopt;
    misbehaviour.delay = *ms;
  }
  if (name->fault == Fault::kRedirect) {
    const auto status = ParseRedirectStatus(*argument);
    if (!status) return std::nullopt;
    misbehaviour.status = *status;
  }
  if (!routeName) return misbehaviour;
  const auto route = std::ranges::find(kRouteNames, *routeName, &std::pair<std::string_view, Route>::first);
  // So "wrong-checksum@check" fails, even though the check is the only route that fault has.
  if (!name->anyRoute || route == kRouteNames.end()) return std::nullopt;
  misbehaviour.route = route->second;
  return misbehaviour;
}

const Misbehaviour* Find(std::span<const Misbehaviour> misbehaviours, Fault fault, Route route) {
  const auto found = std::ranges::find_if(misbehaviours, [&](const Misbehaviour& misbehaviour) {
    // value_or(route) makes an unrouted entry match every route.
    return misbehaviour.fault == fault && misbehaviour.route.value_or(route) == route;
  });
  return found == misbehaviours.end() ? nullptr : &*found;
}

bool Applies(std::span<const Misbehaviour> misbehaviours, Fault fault, Route route) {
  return Find(misbehaviours, fault, route) != nullptr;
}

}  // namespace t6::service
