/*
 * Parses the received bytes of a request's head into a RequestHead. The result is refused with a
 * status, complete with the request and its body length, or left default while the blank line is
 * still to come. ParseHead checks the head's size, then the request line, each header line and the
 * body's length in that order, stopping at the first failure. KeepsAlive and ExpectsContinue read
 * the Connection and Expect headers of a parsed request.
 */
#include "sim/service/request_head.h"

#include <algorithm>
#include <charconv>

namespace t6::service {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSeparators = "\"(),/:;<=>?@[\\]{}";

// Printable ASCII without the space: control bytes, DEL and bytes from 0x80 up all fail, whether
// char is signed or not.
bool IsVisible(char c) { return c > ' ' && c < '\x7F'; }

bool IsToken(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return IsVisible(c) && kSeparators.find(c) == std::string_view::npos;
  });
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

RequestHead Refused(int status) {
  RequestHead head;
  head.state = RequestHead::State::kRefused;
  head.refusal = status;
  return head;
}

bool ParseRequestLine(std::string_view line, Request& request) {
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  if (first == std::string_view::npos || first == last) return false;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, last - first - 1);
  const std::string_view version = line.substr(last + 1);
  // A space inside the target is refused here, so "GET /a b HTTP/1.1" fails.
  if (!IsToken(method) || target.empty() || !std::ranges::all_of(target, IsVisible)) return false;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  request.method = method;
  request.target = target;
  request.version = version;
  return true;
}

// A line that starts with a blank would continue the header before it, which HTTP/1.1 forbids;
// the name's check refuses it.
bool ParseHeaderLine(std::string_view line, Header& header) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
  const std::string_view value = TrimBlanks(line.substr(colon + 1));
  // Tabs and any byte from the space up pass, UTF-8 included; other control bytes refuse the line.
  if (!std::ranges::all_of(value, [](char c) { return c == '\t' || static_cast<unsigned char>(c) >= ' '; })) {
    return false;
  }
  header.name = line.substr(0, colon);
  header.value = value;
  return true;
}

// 0 with `length` set, or the status that refuses the request.
int ParseBodyLength(const std::vector<Header>& headers, std::size_t& length) {
  if (FindHeader(headers, "Transfer-Encoding")) return 411;
  const auto count = std::ranges::count_if(
      headers, [](const Header& header) { return EqualsIgnoringCase(header.name, "Content-Length"); });
  if (count > 1) return 400;
  const auto value = FindHeader(headers, "Content-Length");
  // Reset first, so a request without Content-Length has a body length of 0.
  length = 0;
  if (!value) return 0;
  if (value->empty() || !std::ranges::all_of(*value, [](char c) { return c >= '0' && c <= '9'; })) return 400;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
  if (error != std::errc() || length > kMaxBodyBytes) return 413;
  return 0;
}

}  // namespace

RequestHead ParseHead(std::string_view received) {
  const auto blankLine = received.find("\r\n\r\n");
  // Before the blank line arrives only the size is judged: past kMaxHeadBytes the head is refused
  // with 431, otherwise a default RequestHead is returned.
  if (blankLine == std::string_view::npos) return received.size() > kMaxHeadBytes ? Refused(431) : RequestHead{};
  RequestHead head;
  // Counts the blank line's four bytes: "GET / HTTP/1.1\r\n\r\n" gives 18, where the body would
  // begin.
  head.headLength = blankLine + 4;
  if (head.headLength > kMaxHeadBytes) return Refused(431);
  // Keeps the last line's CRLF so that every line, the request line included, ends in one.
  std::string_view lines = received.substr(0, blankLine + kLineEnd.size());
  const auto lineEnd = lines.find(kLineEnd);
  if (!ParseRequestLine(lines.substr(0, lineEnd), head.request)) return Refused(400);
  lines.remove_prefix(lineEnd + kLineEnd.size());
  for (std::size_t end; (end = lines.find(kLineEnd)) != std::string_view::npos;
       lines.remove_prefix(end + kLineEnd.size())) {
    // Checked before each header is parsed, so the first header beyond kMaxHeaderCount is refused
    // with 431.
    if (head.request.headers.size() == kMaxHeaderCount) return Refused(431);
    Header header;
    if (!ParseHeaderLine(lines.substr(0, end), header)) return Refused(400);
    head.request.headers.push_back(std::move(header));
  }
  if (const int refusal = ParseBodyLength(head.request.headers, head.bodyLength)) return Refused(refusal);
  head.state = RequestHead::State::kComplete;
  return head;
}

// The Connection value is compared whole, so "keep-alive, Upgrade" keeps no HTTP/1.0 connection
// alive.
bool KeepsAlive(const Request& request) {
  const auto connection = FindHeader(request.headers, "Connection");
  if (request.version == "HTTP/1.0") return connection && EqualsIgnoringCase(*connection, "keep-alive");
  return !connection || !EqualsIgnoringCase(*connection, "close");
}

bool ExpectsContinue(const Request& request) {
  const auto expect = FindHeader(request.headers, "Expect");
  return expect && EqualsIgnoringCase(*expect, "100-continue");
}

}  // namespace t6::service
