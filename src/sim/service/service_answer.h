#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/service/check_request.h"
#include "sim/service/misbehaviour.h"
#include "sim/service/request_record.h"
#include "sim/service/version_config.h"

namespace t6::service {

// An answer before it goes out: the server adds the framing headers.
struct Answer {
  int status = 200;
  std::string type;             // Content-Type
  std::vector<Header> headers;  // the others
  std::string body;
  std::chrono::milliseconds delay{0};  // nothing is sent before this has passed
};

// What the maker's version service answers, each route made to misbehave as `config` says:
// the check at POST /admin/appios, the firmware image and the panel's page document. Safe to
// call from several threads at once.
class ServiceAnswers {
 public:
  explicit ServiceAnswers(VersionConfig config) : config_(std::move(config)) {}

  const VersionConfig& Config() const { return config_; }
  Answer To(const Request& request);

 private:
  std::optional<Route> RouteOf(std::string_view path) const;
  Answer Serve(Route route, const Request& request);
  Answer Check(const Request& request) const;
  std::string Offer(const CheckRequest& check, std::uint16_t port) const;
  Answer Image();
  void Misbehave(Route route, Answer& answer) const;

  const VersionConfig config_;
  std::atomic<bool> imageServed_{false};  // for first-download-short
};

}  // namespace t6::service
