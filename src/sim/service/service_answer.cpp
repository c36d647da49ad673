/*
 * Builds the test service's answers. To strips the query and an optional /moved prefix, then maps
 * the path to a route. It either redirects to the prefixed path or serves the route, then applies
 * the configured delay and gzip misbehaviour. After construction only imageServed_ changes, and it
 * does so through an atomic exchange.
 */
#include "sim/service/service_answer.h"

#include <string.h>

#include "sim/service/check_reply.h"
#include "sim/service/gzip.h"
#include "sim/service/offer_addresses.h"

namespace t6::service {

namespace {

// The check's type field selects which offer, if any, Offer builds.
constexpr std::string_view kFirmwareType = "t6-release";
constexpr std::string_view kPanelType = "panel-t6-release";
// Where a redirect sends its client: the same route under this prefix, which is not sent on.
constexpr std::string_view kMovedPrefix = "/moved";

Answer Typed(int status, std::string_view type, std::string body) {
  return {status, std::string(type), {}, std::move(body)};
}

Answer Text(int status, std::string text) { return Typed(status, "text/plain; charset=utf-8", std::move(text) + "\n"); }

Answer NotFoundPage() {
  return Typed(404, "text/html; charset=utf-8",
               "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
               "<body><h1>Not Found</h1></body></html>\n");
}

// What a captive portal or a broken proxy puts where JSON was expected.
Answer HtmlInsteadOfJson() {
  return Typed(200, "text/html; charset=utf-8",
               "<!DOCTYPE html>\n<html><head><title>Welcome</title></head>"
               "<body><p>This service is being maintained.</p></body></html>\n");
}

// Part by part between the dots, digits as numbers: 1.0 before 1.0.5, 1.0.9 before 1.0.10.
bool IsOlderVersion(const std::string& reported, const std::string& offered) {
  return ::strverscmp(reported.c_str(), offered.c_str()) < 0;
}

Answer Redirect(int status, const std::string& location) {
  Answer answer = Text(status, "moved to " + location);
  answer.headers.push_back({"Location", location});
  return answer;
}

}  // namespace

Answer ServiceAnswers::To(const Request& request) {
  // Without a '?', find returns npos and substr keeps the whole target.
  std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
  const bool moved = path.starts_with(kMovedPrefix);
  if (moved) path.remove_prefix(kMovedPrefix.size());
  const auto route = RouteOf(path);
  if (!route) return NotFoundPage();
  const Misbehaviour* redirect = Find(config_.misbehaviours, Fault::kRedirect, *route);
  // The redirect target carries the prefix, so following it reaches Serve instead of redirecting
  // again.
  if (redirect != nullptr && !moved) {
    // Using the request's own local port makes the Location point back at this service.
    return Redirect(redirect->status, LocalUrl(request.localPort, std::string(kMovedPrefix) + std::string(path)));
  }
  Answer answer = Serve(*route, request);
  Misbehave(*route, answer);
  return answer;
}

std::optional<Route> ServiceAnswers::RouteOf(std::string_view path) const {
  if (path == kCheckPath) return Route::kCheck;
  if (config_.firmware && path == FirmwarePath(config_.firmwareVersion)) return Route::kFirmware;
  if (config_.panelVersion && !config_.pageUrl.empty() && path == PagePath(*config_.panelVersion)) {
    return Route::kPage;
  }
  return std::nullopt;
}

Answer ServiceAnswers::Serve(Route route, const Request& request) {
  // Misbehaviours that replace the whole answer come before any method check, so they hold for
  // every method.
  if (Applies(config_.misbehaviours, Fault::kNotFound, route)) return NotFoundPage();
  if (Applies(config_.misbehaviours, Fault::kNotJson, route)) return HtmlInsteadOfJson();
  // The check tests for POST itself, while the other routes accept only GET.
  if (route == Route::kCheck) return Check(request);
  if (request.method != "GET") return Text(400, "GET only");
  if (route == Route::kFirmware) return Image();
  return Typed(200, "text/plain; charset=utf-8", PageDocument(config_.pageUrl));
}

Answer ServiceAnswers::Check(const Request& request) const {
  if (request.method != "POST") return Text(400, "POST only");
  std::string problem;
  const auto check = ParseCheckRequest(request.body, problem);
  if (!check) return Text(400, problem);
  return Typed(200, "application/json; charset=utf-8", Offer(*check, request.localPort));
}

std::string ServiceAnswers::Offer(const CheckRequest& check, std::uint16_t port) const {
  // Firmware is offered only for the firmware type and only when an image is configured;
  // alwaysOffer skips the version comparison.
  if (check.type == kFirmwareType && config_.firmware &&
      (config_.alwaysOffer || IsOlderVersion(check.softwareVersion, config_.firmwareVersion))) {
    return FirmwareOffer(config_, check, port);
  }
  if (check.type == kPanelType && config_.panelVersion) return PanelOffer(config_, port);
  return NoOffer();
}

Answer ServiceAnswers::Image() {
  // exchange returns the previous value, so only the first call across all threads sees first as
  // true.
  const bool first = !imageServed_.exchange(true);
  const bool cut = Applies(config_.misbehaviours, Fault::kShortBody, Route::kFirmware) ||
                   (first && Applies(config_.misbehaviours, Fault::kFirstDownloadShort, Route::kFirmware));
  const std::vector<std::uint8_t>& image = *config_.firmware;
  // A cut drops the last byte, so 1000 bytes go out as 999; an empty image stays empty rather than
  // wrapping around.
  const std::size_t length = cut && !image.empty() ? image.size() - 1 : image.size();
  return Typed(200, "application/octet-stream", std::string(reinterpret_cast<const char*>(image.data()), length));
}

void ServiceAnswers::Misbehave(Route route, Answer& answer) const {
  const Misbehaviour* slow = Find(config_.misbehaviours, Fault::kSlow, route);
  // The delay is only recorded here; the server waits it out before sending.
  if (slow != nullptr) answer.delay = slow->delay;
  if (!Applies(config_.misbehaviours, Fault::kGzip, route)) return;
  auto compressed = Gzip(answer.body);
  // A failed compression replaces the whole answer with a 500, which also drops the delay set
  // above.
  if (!compressed) {
    answer = Text(500, "cannot compress the body");
    return;
  }
  answer.body = std::move(*compressed);
  // The body now holds gzip bytes exactly as they will be sent, so the encoding must be announced.
  answer.headers.push_back({"Content-Encoding", "gzip"});
}

}  // namespace t6::service
