#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "remote/guard.h"
#include "remote/panel_link.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace t6::remote {

inline constexpr int kMostClients = 8;
inline constexpr std::size_t kMostBodyBytes = 4096;
// An event stream that carried no change for this long is closed; the page opens a new one when
// it is looked at again.
inline constexpr std::chrono::hours kIdleStream{1};

// Whether a stream whose last change went out at `lastEvent` is idle at `now`.
bool StreamIdle(std::chrono::steady_clock::time_point lastEvent, std::chrono::steady_clock::time_point now);

// The page and its requests on one address, on cpp-httplib's threads: every request through the
// guard first, then the page's files, its fields, its event stream and its two POSTs, which go to
// the panel through `link`.
class PageServer {
 public:
  // Null, with `error`, when it cannot listen on `address`:`port`.
  static std::unique_ptr<PageServer> Start(const std::string& address, int port, std::string token, PanelLink& link,
                                           std::string& error);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // http://ADDR:PORT/TOKEN/
  std::string PageUrl() const;
  // Closes the streams and the port; waits for the server's threads.
  void Stop();

 private:
  PageServer(std::string bound, std::string token, PanelLink& link);
  void Route();
  bool Guarded(const httplib::Request& request, httplib::Response& response);
  void OnEvents(httplib::Response& response);
  void OnSet(const httplib::Request& request, httplib::Response& response);
  void OnAction(const httplib::Request& request, httplib::Response& response);

  std::string bound_;
  std::string token_;
  PanelLink& link_;
  Guard guard_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  std::atomic<int> streams_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace t6::remote
