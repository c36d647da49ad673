#include "sim/service/answer_delivery.h"

#include <algorithm>
#include <string>
#include <utility>

#include "sim/service/gzip.h"

namespace t6::service {

namespace {

// What an endless body announces: a gigabyte, more than any client should take.
constexpr std::size_t kEndlessLength = std::size_t{1} << 30;
constexpr const char* kUntyped = "application/octet-stream";

// The answer's Content-Type, which cpp-httplib sets itself; the other headers as they are.
std::string CopyHeaders(const Response& answer, httplib::Response& out) {
  std::string type = kUntyped;
  for (const Header& header : answer.headers) {
    if (EqualsIgnoringCase(header.name, "Content-Type")) {
      type = header.value;
    } else {
      out.headers.emplace(header.name, header.value);
    }
  }
  return type;
}

// The whole body announced, `body` sent, and then the connection closed.
void CutShort(std::string body, std::size_t announced, const std::string& type, httplib::Response& out) {
  out.set_content_provider(announced, type.c_str(), [body = std::move(body)](std::size_t offset, std::size_t,
                                                                             httplib::DataSink& sink) {
    return offset < body.size() && sink.write(body.data() + offset, body.size() - offset);
  });
}

// The body over and over (or once, when not endless), a byte at a time after a pause each when
// `pause` is set, until it ends, the client goes or the server stops.
void Stream(const Response& answer, const std::string& type, httplib::Response& out, const StopSignal& stop) {
  const std::size_t announced = answer.endless ? kEndlessLength : answer.body.size();
  const bool trickle = answer.bytePause.count() > 0;
  out.set_content_provider(announced, type.c_str(), [body = answer.body, pause = answer.bytePause, trickle, &stop](
                                                        std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    if (body.empty() || !stop.Pause(pause)) return false;
    const std::size_t at = offset % body.size();
    return sink.write(body.data() + at, std::min(trickle ? std::size_t{1} : body.size() - at, length));
  });
}

}  // namespace

void DeliverAnswer(const Response& answer, httplib::Response& out, ServerConnection& connection,
                   const StopSignal& stop) {
  if (answer.silent) stop.WaitFor(-1, 0, -1);
  if (answer.silent || !stop.Pause(answer.delay)) {
    connection.Drop();
    return;
  }
  out.status = answer.status;
  const std::string type = CopyHeaders(answer, out);
  if (answer.endless || answer.bytePause.count() > 0) return Stream(answer, type, out, stop);
  auto body = answer.gzip ? Gzip(answer.body) : answer.body;
  if (!body) {
    out.status = 500;
    out.set_content("cannot compress the body\n", "text/plain; charset=utf-8");
    connection.CloseAfterAnswer();
    return;
  }
  if (answer.gzip) out.set_header("Content-Encoding", "gzip");
  if (answer.declaredLength) {
    connection.CloseAfterAnswer();
    return CutShort(std::move(*body), *answer.declaredLength, type, out);
  }
  out.set_content(*body, type.c_str());
}

}  // namespace t6::service
