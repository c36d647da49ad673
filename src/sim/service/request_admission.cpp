/*
 * Rebuilds the request's head as it came and picks the status that refuses it. RecordedRequest
 * splits the head on CRLF. The first line becomes method, target and version, then each later line
 * is split at its first colon into a name and a trimmed value, up to the empty line. Refusal
 * checks the version, the header count, the header names and then the body's length, and returns
 * the first status that applies.
 */
#include "sim/service/request_admission.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

namespace t6::service {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kMaxHeaderCount = 64;
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
constexpr std::string_view kSeparators = "\"(),/:;<=>?@[\\]{}";

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return c > ' ' && c < '\x7F' && kSeparators.find(c) == std::string_view::npos;
  });
}

// The target is everything between the first and last space, so "GET /a b HTTP/1.1" gives target
// "/a b".
void TakeRequestLine(std::string_view line, Request& request) {
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  request.method = line.substr(0, first);
  request.target = line.substr(first + 1, last - first - 1);
  request.version = line.substr(last + 1);
}

// Any Transfer-Encoding gives 411, and two Content-Length headers give 400 even when equal. A
// value with a non-digit gives 400, and one over 1 MiB or past size_t gives 413, as
// "Content-Length: 1048577" does.
int BodyLengthRefusal(const std::vector<Header>& headers) {
  if (FindHeader(headers, "Transfer-Encoding")) return 411;
  const auto count = std::ranges::count_if(
      headers, [](const Header& header) { return EqualsIgnoringCase(header.name, "Content-Length"); });
  if (count > 1) return 400;
  const auto value = FindHeader(headers, "Content-Length");
  if (!value) return 0;
  if (value->empty() || !std::ranges::all_of(*value, [](char c) { return c >= '0' && c <= '9'; })) return 400;
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
  return error != std::errc() || length > kMaxBodyBytes ? 413 : 0;
}

}  // namespace

Request RecordedRequest(std::string_view head) {
  Request request;
  auto lineEnd = head.find(kLineEnd);
  if (lineEnd == std::string_view::npos) return request;
  TakeRequestLine(head.substr(0, lineEnd), request);
  head.remove_prefix(lineEnd + kLineEnd.size());
  while ((lineEnd = head.find(kLineEnd)) != std::string_view::npos && lineEnd > 0) {
    const std::string_view line = head.substr(0, lineEnd);
    // A line without a colon becomes a name with an empty value.
    const auto colon = std::min(line.find(':'), line.size());
    request.headers.push_back({std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(std::min(colon + 1, line.size()))))});
    head.remove_prefix(lineEnd + kLineEnd.size());
  }
  return request;
}

int Refusal(const Request& request) {
  if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") return 400;
  if (request.headers.size() > kMaxHeaderCount) return 431;
  // A line that starts with a blank would continue the header before it, which HTTP/1.1 forbids.
  if (!std::ranges::all_of(request.headers, [](const Header& header) { return IsToken(header.name); })) return 400;
  return BodyLengthRefusal(request.headers);
}

}  // namespace t6::service
