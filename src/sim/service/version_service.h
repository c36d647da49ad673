#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/service/request_record.h"
#include "sim/service/service_answer.h"
#include "sim/service/version_config.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace t6::service {

// The maker's version service as its clients meet it, on 127.0.0.1 (see ServiceAnswers), on
// cpp-httplib's server.
class VersionService {
 public:
  // Listening on `port`, 0 for any free one; nullptr with `error` when `config` cannot be
  // served (see ConfigProblem) or the port cannot be had.
  static std::unique_ptr<VersionService> Start(VersionConfig config, std::uint16_t port, std::string& error);
  ~VersionService();
  VersionService(const VersionService&) = delete;
  VersionService& operator=(const VersionService&) = delete;

  std::uint16_t Port() const { return port_; }
  std::string CheckUrl() const;  // http://127.0.0.1:PORT/admin/appios
  // Where an offer sends its client: the image, and the panel's page document.
  std::string FirmwareUrl() const;
  std::string PageDocumentUrl() const;

  // Every request answered or being answered, in the order they were taken in.
  std::vector<Request> Requests() const;
  // Ends the answers held back, closes the connections and joins all threads; the destructor
  // does it too.
  void Stop();

 private:
  explicit VersionService(VersionConfig config);

  void Serve(const httplib::Request& in, httplib::Response& out);
  void HoldBack(std::chrono::milliseconds time);

  ServiceAnswers answers_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::vector<Request> requests_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
};

}  // namespace t6::service
