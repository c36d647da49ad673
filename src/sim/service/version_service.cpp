#include "sim/service/version_service.h"

#include <utility>

#include "sim/service/check_reply.h"
#include "sim/service/offer_addresses.h"
#include "sim/service/version_order.h"

namespace t6::service {

namespace {

constexpr std::string_view kFirmwareType = "t6-release";
constexpr std::string_view kPanelType = "panel-t6-release";

Response Typed(int status, std::string_view type, std::string body) {
  Response response;
  response.status = status;
  response.headers.push_back({"Content-Type", std::string(type)});
  response.body = std::move(body);
  return response;
}

Response NotFoundPage() {
  return Typed(404, "text/html; charset=utf-8",
               "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
               "<body><h1>Not Found</h1></body></html>\n");
}

// What a captive portal or a broken proxy puts where JSON was expected.
Response HtmlInsteadOfJson() {
  return Typed(200, "text/html; charset=utf-8",
               "<!DOCTYPE html>\n<html><head><title>Welcome</title></head>"
               "<body><p>This service is being maintained.</p></body></html>\n");
}

}  // namespace

std::unique_ptr<VersionService> VersionService::Start(VersionConfig config, std::uint16_t port, std::string& error) {
  error = ConfigProblem(config);
  if (!error.empty()) return nullptr;
  std::unique_ptr<VersionService> service(new VersionService(std::move(config)));
  VersionService* const self = service.get();
  service->server_ = HttpServer::Start(port, [self](const Request& request) { return self->Answer(request); }, error);
  if (!service->server_) return nullptr;
  return service;
}

std::string VersionService::CheckUrl() const { return LocalUrl(Port(), kCheckPath); }

std::string VersionService::FirmwareUrl() const { return LocalUrl(Port(), FirmwarePath(config_.firmwareVersion)); }

std::string VersionService::PageDocumentUrl() const {
  return LocalUrl(Port(), PagePath(config_.panelVersion.value_or("")));
}

Response VersionService::Answer(const Request& request) {
  const auto route = RouteOf(request.target);
  if (!route) return NotFoundPage();
  Response response = Serve(*route, request);
  Misbehave(*route, response);
  return response;
}

std::optional<Route> VersionService::RouteOf(std::string_view target) const {
  const std::string_view path = target.substr(0, target.find('?'));
  if (path == kCheckPath) return Route::kCheck;
  if (config_.firmware && path == FirmwarePath(config_.firmwareVersion)) return Route::kFirmware;
  if (config_.panelVersion && !config_.pageUrl.empty() && path == PagePath(*config_.panelVersion)) {
    return Route::kPage;
  }
  return std::nullopt;
}

Response VersionService::Serve(Route route, const Request& request) {
  if (Applies(config_.misbehaviours, Fault::kNotFound, route)) return NotFoundPage();
  if (Applies(config_.misbehaviours, Fault::kNotJson, route)) return HtmlInsteadOfJson();
  if (route == Route::kCheck) return Check(request);
  if (request.method != "GET") return TextResponse(400, "GET only");
  if (route == Route::kFirmware) return Image();
  return Typed(200, "text/plain; charset=utf-8", PageDocument(config_.pageUrl));
}

Response VersionService::Check(const Request& request) const {
  if (request.method != "POST") return TextResponse(400, "POST only");
  std::string problem;
  const auto check = ParseCheckRequest(request.body, problem);
  if (!check) return TextResponse(400, problem);
  return Typed(200, "application/json; charset=utf-8", Offer(*check, request.localPort));
}

std::string VersionService::Offer(const CheckRequest& check, std::uint16_t port) const {
  if (check.type == kFirmwareType && config_.firmware &&
      (config_.alwaysOffer || IsOlderVersion(check.softwareVersion, config_.firmwareVersion))) {
    return FirmwareOffer(config_, check, port);
  }
  if (check.type == kPanelType && config_.panelVersion) return PanelOffer(config_, port);
  return NoOffer();
}

Response VersionService::Image() {
  const bool first = !imageServed_.exchange(true);
  const bool cut = Applies(config_.misbehaviours, Fault::kShortBody, Route::kFirmware) ||
                   (first && Applies(config_.misbehaviours, Fault::kFirstDownloadShort, Route::kFirmware));
  const std::vector<std::uint8_t>& image = *config_.firmware;
  const std::size_t length = cut && !image.empty() ? image.size() - 1 : image.size();
  return Typed(200, "application/octet-stream", std::string(reinterpret_cast<const char*>(image.data()), length));
}

void VersionService::Misbehave(Route route, Response& response) const {
  const auto& faults = config_.misbehaviours;
  response.silent = Applies(faults, Fault::kSilent, route);
  response.delay = LongestTime(faults, Fault::kSlow, route);
  response.bytePause = LongestTime(faults, Fault::kTrickle, route);
  response.endless = Applies(faults, Fault::kEndless, route) || Applies(faults, Fault::kTrickle, route);
  response.gzip = Applies(faults, Fault::kGzip, route);
  if (Applies(faults, Fault::kCutBody, route)) {
    response.declaredLength = response.body.size();
    response.body.resize(response.body.size() / 2);
  }
}

}  // namespace t6::service
