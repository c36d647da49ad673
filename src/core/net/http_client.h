#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/trace_sink.h"
#include "core/net/http_abort.h"

namespace t6 {

// Result codes of a request.
enum HttpResult : int {
  kHttpDone = 0,     // sent, and the reply body read (whatever its status)
  kHttpFailure = 1,  // not http or https, or any failure but a time-out
  kHttpTimeout = 2,  // the server gave no sign of life within the time limit
};

inline constexpr const char* kHttpUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)";

// What every client of one worker shares: where a trace goes, who may abort it, how long a
// silent server is waited for, and (for tests) which certificate authorities are trusted and
// which names stand for which addresses or which server looks names up.
struct HttpContext {
  TraceSink* trace = &StandardOutputTrace();
  HttpAbort* abort = nullptr;
  std::chrono::milliseconds timeLimit{30000};  // without a sign of life, the name lookup included
  std::chrono::milliseconds deadline{120000};  // for a whole request, however lively
  std::chrono::seconds lowSpeedTime{30};       // under 100 bytes/s for this long ends a request
  std::string caFile;                          // empty: the system's
  std::vector<std::string> resolve;            // "HOST:PORT:ADDRESS" entries before any lookup
  std::string dnsOverHttpsUrl;                 // empty: the system's resolver
};

// Must run once before any client, while the program has one thread.
bool HttpGlobalInit();

// One HTTP exchange partner over libcurl, used by one thread. The reply's status code is not
// looked at, and a compressed body is handed over as it came.
class HttpClient {
 public:
  explicit HttpClient(std::string userAgent, HttpContext context = {});
  virtual ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // POSTs the body (its bytes up to its zero, none when null); the reply body as text, each
  // 1024-byte piece of it cut at its first zero byte. The reply is empty unless the result is 0.
  int HttpPost(const std::string& url, const char* body, std::string& reply);
  // GETs into the buffer, never reading more than `capacity` bytes of the body.
  int HttpGet(const std::string& url, const char* body, std::uint8_t* buffer, std::uint32_t capacity,
              std::uint32_t& bytesRead);

  // libcurl's own words for why the last request failed ("Could not resolve host: NAME"); empty
  // after one that was done.
  const std::string& FailureText() const { return failureText_; }

  // The state of one transfer, shared with libcurl's callbacks.
  struct Transfer;

 private:
  int Execute(const char* verb, const std::string& url, const char* body, Transfer& transfer);
  int Run(Transfer& transfer);
  int Fail(int code, int result);

  std::string userAgent_;
  HttpContext context_;
  std::string failureText_;
  char errorBuffer_[256] = {};
  void* easy_;
  void* multi_;
};

}  // namespace t6
