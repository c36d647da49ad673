#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace t6::service {

struct Header {
  std::string name;  // spelled as the sender spelled it
  std::string value;

  bool operator==(const Header&) const = default;
};

struct Request {
  std::string method;
  std::string target;
  std::string version;          // "HTTP/1.1" or "HTTP/1.0"
  std::vector<Header> headers;  // in the order they came
  std::string body;
  std::uint16_t localPort = 0;  // the server's own, so that an answer can name its own address
};

struct Response {
  int status = 200;
  std::vector<Header> headers;  // the server adds the framing headers
  std::string body;

  // Ways to misbehave, for the clients under test.
  std::chrono::milliseconds delay{0};  // nothing is sent before this has passed
  bool silent = false;                 // never answered; the connection stays open until Stop()
  // Sent as Content-Length in place of the length of the body on the wire, and the connection
  // is closed after the body: larger than the body makes a short body.
  std::optional<std::size_t> declaredLength{};
  bool gzip = false;  // the body goes out gzip-compressed, with Content-Encoding: gzip
  // The body sent over and over without end, a gigabyte announced: a download that never ends.
  bool endless = false;
  // A pause before each byte of the body: a server that trickles. With `endless`, for ever.
  std::chrono::milliseconds bytePause{0};
};

// The value of the first header called `name`, whatever the case of its letters.
std::optional<std::string_view> FindHeader(const std::vector<Header>& headers, std::string_view name);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// A plain-text answer of the server's own, such as a refusal.
Response TextResponse(int status, std::string text);

// Answers each request; it runs in the connections' threads, so it must be safe to call from
// several at once.
using Handler = std::function<Response(const Request&)>;

}  // namespace t6::service
