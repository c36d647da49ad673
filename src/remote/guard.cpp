/*
 * Decides for each request whether the page's server may answer it: Check walks the rule table
 * under one lock, and the first rule that refuses gives the status and reason. Wrong tokens are
 * counted per peer address in strikes_, which WrongToken fills through Strike, Refused reads and
 * Forget trims.
 */
#include "remote/guard.h"

#include <utility>

#include "remote/token.h"

namespace t6::remote {

namespace {

// Addresses kept with their wrong tokens; past this, those whose strikes are all over are let go.
constexpr std::size_t kAddressesKept = 1024;

// "/TOKEN/rest": TOKEN, or the whole path past the first slash when there is no second one.
std::string_view TokenOf(std::string_view path) {
  // A path that does not begin with a slash yields an empty token.
  if (!path.starts_with('/')) return {};
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

}  // namespace

// The order counts: a refused address is turned away before its token is read, so it gathers no
// strikes while refused, and a foreign Host gets 421 without counting as a wrong token.
const Guard::Rule Guard::kRules[] = {
    {429, "too many wrong tokens from this address: refused for a minute", &Guard::Refused},
    {421, "not the address this page is served on", &Guard::ForeignHost},
    {403, "no page here", &Guard::WrongToken},
    {403, "a request from another page", &Guard::ForeignOrigin},
};

Guard::Guard(std::string token, std::string bound)
    : token_(std::move(token)), bound_(std::move(bound)), origin_("http://" + bound_) {}

Verdict Guard::Check(const Asked& asked, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  for (const Rule& rule : kRules) {
    if ((this->*rule.refuses)(asked, now)) return {rule.status, rule.reason};
  }
  return {};
}

bool Guard::Refused(const Asked& asked, Clock::time_point now) {
  const auto found = strikes_.find(asked.address);
  return found != strikes_.end() && now < found->second.refusedUntil;
}

bool Guard::ForeignHost(const Asked& asked, Clock::time_point) { return asked.host != bound_; }

bool Guard::WrongToken(const Asked& asked, Clock::time_point now) {
  if (SameToken(TokenOf(asked.path), token_)) return false;
  Strike(asked.address, now);
  return true;
}

bool Guard::ForeignOrigin(const Asked& asked, Clock::time_point) {
  // Without an Origin header only GET and HEAD pass; with one, it must equal origin_ exactly.
  if (!asked.origin) return asked.method != "GET" && asked.method != "HEAD";
  return *asked.origin != origin_;
}

void Guard::Strike(std::string_view address, Clock::time_point now) {
  if (strikes_.size() >= kAddressesKept) Forget(now);
  auto found = strikes_.find(address);
  if (found == strikes_.end()) found = strikes_.emplace(std::string(address), Strikes{}).first;
  Strikes& strikes = found->second;
  while (!strikes.wrong.empty() && now - strikes.wrong.front() >= kWrongTokenWindow) strikes.wrong.pop_front();
  strikes.wrong.push_back(now);
  if (strikes.wrong.size() < static_cast<std::size_t>(kWrongTokensTaken)) return;
  strikes.wrong.clear();
  strikes.refusedUntil = now + kRefusalTime;
}

void Guard::Forget(Clock::time_point now) {
  // Keeps an address while it is refused or its latest wrong token is under a minute old.
  std::erase_if(strikes_, [now](const auto& entry) {
    const Strikes& strikes = entry.second;
    const bool refused = now < strikes.refusedUntil;
    const bool recent = !strikes.wrong.empty() && now - strikes.wrong.back() < kWrongTokenWindow;
    return !refused && !recent;
  });
}

}  // namespace t6::remote
