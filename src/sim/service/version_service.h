#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/service/check_request.h"
#include "sim/service/http_message.h"
#include "sim/service/http_server.h"
#include "sim/service/misbehaviour.h"
#include "sim/service/version_config.h"

namespace t6::service {

// The maker's version service as its clients meet it, on 127.0.0.1: the check at
// POST /admin/appios, the firmware image and the panel's page document, each of which can be
// made to misbehave (see Fault).
class VersionService {
 public:
  // Listening on `port`, 0 for any free one; nullptr with `error` when `config` cannot be
  // served (see ConfigProblem) or the port cannot be had.
  static std::unique_ptr<VersionService> Start(VersionConfig config, std::uint16_t port, std::string& error);
  VersionService(const VersionService&) = delete;
  VersionService& operator=(const VersionService&) = delete;

  std::uint16_t Port() const { return server_->Port(); }
  std::string CheckUrl() const;  // http://127.0.0.1:PORT/admin/appios
  // Where an offer sends its client: the image, and the panel's page document.
  std::string FirmwareUrl() const;
  std::string PageDocumentUrl() const;

  // Every request received so far, whole, in the order they were read.
  std::vector<Request> Requests() const { return server_->Requests(); }
  // Ends every connection at once and joins all threads; the destructor does it too.
  void Stop() { server_->Stop(); }

 private:
  explicit VersionService(VersionConfig config) : config_(std::move(config)) {}

  Response Answer(const Request& request);
  std::optional<Route> RouteOf(std::string_view target) const;
  Response Serve(Route route, const Request& request);
  Response Check(const Request& request) const;
  std::string Offer(const CheckRequest& check, std::uint16_t port) const;
  Response Image();
  void Misbehave(Route route, Response& response) const;

  const VersionConfig config_;
  std::atomic<bool> imageServed_{false};  // for first-download-short
  std::unique_ptr<HttpServer> server_;    // last, so that its threads end before the rest goes
};

}  // namespace t6::service
