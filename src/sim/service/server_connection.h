#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

#include "sim/service/stop_signal.h"

namespace t6::service {

// What one request's line and headers may take at most, so that no client can take the
// server's memory; it is also the longest header line cpp-httplib reads.
inline constexpr std::size_t kMaxHeadBytes = 8 * 1024;

// One client's connection as cpp-httplib reads and writes it. It keeps the bytes of each request
// head as they came, since the library keeps the headers sorted by name, and every wait on it
// ends at once when the server stops.
class ServerConnection final : public httplib::Stream {
 public:
  ServerConnection(int fd, const StopSignal& stop) : fd_(fd), stop_(stop) {}

  // Whether the next request starts before the idle limit, the client's leaving or a stop.
  bool AwaitRequest();
  // The request line and headers read since AwaitRequest, as they came; what is read after
  // them is the body.
  std::string TakeHead();
  bool HeadTaken() const { return headTaken_; }
  bool HeadTooLong() const { return headTooLong_; }

  // Nothing more goes out: an answer that a stop ended is never sent.
  void Drop() { dropped_ = true; }
  void CloseAfterAnswer() { closing_ = true; }
  bool Closing() const { return closing_ || dropped_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

 private:
  const int fd_;
  const StopSignal& stop_;
  std::string head_;
  bool headTaken_ = false;
  bool headTooLong_ = false;
  bool dropped_ = false;
  bool closing_ = false;
};

}  // namespace t6::service
