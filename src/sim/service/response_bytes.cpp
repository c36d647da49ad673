/*
 * Turns a Response into the bytes of an HTTP/1.1 answer. The body is compressed first when asked,
 * so the length header can count the bytes that actually go out. Then come the status line, the
 * response's own headers and the framing headers. TextResponse builds the plain-text answers the
 * server gives on its own.
 */
#include "sim/service/response_bytes.h"

#include <utility>

#include "sim/service/gzip.h"

namespace t6::service {

namespace {

void AppendHeader(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ").append(value).append("\r\n");
}

}  // namespace

std::optional<std::string> ResponseBytes(const Response& response, bool keepOpen) {
  std::optional<std::string> body = response.body;
  // When Gzip yields nullopt, the whole result is nullopt and no partial answer is built.
  if (response.gzip) body = Gzip(response.body);
  if (!body) return std::nullopt;
  const std::string_view reason = response.reason.empty() ? ReasonPhrase(response.status) : response.reason;
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " ";
  out.append(reason).append("\r\n");
  for (const Header& header : response.headers) AppendHeader(out, header.name, header.value);
  if (response.gzip) AppendHeader(out, "Content-Encoding", "gzip");
  // declaredLength can announce a length other than the body's, such as 100 for a 99-byte body.
  // Otherwise the size of the body as sent, compressed or not, is used.
  AppendHeader(out, "Content-Length", std::to_string(response.declaredLength.value_or(body->size())));
  if (!keepOpen) AppendHeader(out, "Connection", "close");
  out.append("\r\n").append(*body);
  return out;
}

Response TextResponse(int status, std::string text) {
  Response response;
  response.status = status;
  response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
  response.body = std::move(text) + "\n";
  return response;
}

}  // namespace t6::service
