#include "remote/page_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <utility>

#include "core/card/card_state.h"
#include "remote/page_files.h"
#include "remote/page_state.h"

namespace t6::remote {

namespace {

namespace names = ctl::panel_bus;
using Clock = std::chrono::steady_clock;

// A comment line on a quiet stream, so that a peer gone without a word is found out.
constexpr std::chrono::seconds kKeepAlive{10};
// The card's answer to a page's call comes within its resends; past this the page is told.
constexpr std::chrono::seconds kCallTimeout{12};
// Every stream and a keep-alive connection beside each, with room for the requests refused.
constexpr std::size_t kServerThreads = 2 * kMostClients + 4;

// The page's own files and the connections it makes, nothing from elsewhere, nothing inline.
const httplib::Headers kHeaders = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
     "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
};

// The quick actions the page offers: the scenes, the effects of the card's buttons, the mute.
bool PageAction(std::string_view id) {
  if (id == "mute") return true;
  for (const std::string_view prefix : {"scene-", "effect-"}) {
    if (id.size() == prefix.size() + 1 && id.starts_with(prefix) && id.back() >= '1' && id.back() <= '4') return true;
  }
  return false;
}

void Answer(httplib::Response& response, const ctl::BusReply& reply) {
  if (reply.Ok()) {
    response.status = 204;
    return;
  }
  response.status = reply.error == names::kInvalidValue ? 400 : 409;
  response.set_content(reply.error + ": " + reply.message, "text/plain; charset=utf-8");
}

}  // namespace

bool StreamIdle(Clock::time_point lastEvent, Clock::time_point now) { return now - lastEvent >= kIdleStream; }

std::unique_ptr<PageServer> PageServer::Start(const std::string& address, int port, std::string token, PanelLink& link,
                                              std::string& error) {
  auto server = std::make_unique<httplib::Server>();
  // Not cpp-httplib's own SO_REUSEPORT, under which a second program of the user's would share the
  // port and take half of the page's requests: a port in use is an error.
  server->set_socket_options([](int socket) {
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  const int bound = port == 0 ? server->bind_to_any_port(address) : (server->bind_to_port(address, port) ? port : -1);
  if (bound <= 0) {
    error = "cannot listen on " + address + ":" + std::to_string(port);
    return nullptr;
  }
  std::unique_ptr<PageServer> page(new PageServer(address + ":" + std::to_string(bound), std::move(token), link));
  page->server_ = std::move(server);
  page->Route();
  page->listener_ = std::thread([server = page->server_.get()] { server->listen_after_bind(); });
  return page;
}

PageServer::PageServer(std::string bound, std::string token, PanelLink& link)
    : bound_(std::move(bound)), token_(std::move(token)), link_(link), guard_(token_, bound_) {}

PageServer::~PageServer() { Stop(); }

std::string PageServer::PageUrl() const { return "http://" + bound_ + "/" + token_ + "/"; }

void PageServer::Stop() {
  if (stopping_.exchange(true)) return;
  // Wakes the streams, which then end.
  link_.Stop();
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

void PageServer::Route() {
  httplib::Server& server = *server_;
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server.set_payload_max_length(kMostBodyBytes);
  // An event is one small write, sent at once rather than held for the last one's acknowledgement.
  server.set_tcp_nodelay(true);
  server.set_default_headers(kHeaders);
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    using Handling = httplib::Server::HandlerResponse;
    return Guarded(request, response) ? Handling::Unhandled : Handling::Handled;
  });
  for (const PageFile& file : PageFiles()) {
    server.Get("/[^/]+" + std::string(file.route), [&file](const httplib::Request&, httplib::Response& response) {
      response.set_content(file.body.data(), file.body.size(), std::string(file.type));
    });
  }
  server.Get("/[^/]+/fields", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(FieldsJson(DefaultTable()), "application/json");
  });
  server.Get("/[^/]+/events", [this](const httplib::Request&, httplib::Response& response) { OnEvents(response); });
  server.Post("/[^/]+/set", [this](const httplib::Request& request, httplib::Response& response) { OnSet(request, response); });
  server.Post("/[^/]+/action",
              [this](const httplib::Request& request, httplib::Response& response) { OnAction(request, response); });
}

bool PageServer::Guarded(const httplib::Request& request, httplib::Response& response) {
  const std::string host = request.get_header_value("Host");
  const std::string originText = request.get_header_value("Origin");
  std::optional<std::string_view> origin;
  if (request.has_header("Origin")) origin = originText;
  const Verdict verdict = guard_.Check({request.method, request.path, host, origin, request.remote_addr}, Clock::now());
  if (verdict.Allowed()) return true;
  response.status = verdict.status;
  response.set_content(std::string(verdict.reason), "text/plain; charset=utf-8");
  return false;
}

// One stream per page: the whole state at once, then again at every change of the panel's.
void PageServer::OnEvents(httplib::Response& response) {
  if (streams_.fetch_add(1) >= kMostClients) {
    streams_.fetch_sub(1);
    response.status = 503;
    response.set_content("too many pages open at once", "text/plain; charset=utf-8");
    return;
  }
  struct Stream {
    std::uint64_t seen = 0;
    Clock::time_point lastEvent = Clock::now();
  };
  auto stream = std::make_shared<Stream>();
  response.set_chunked_content_provider(
      "text/event-stream",
      [this, stream](std::size_t, httplib::DataSink& sink) {
        const Snapshot now = link_.WaitPast(stream->seen, kKeepAlive);
        if (stopping_) return false;
        std::string text;
        if (now.number > stream->seen) {
          // The first event also has the browser try again a second after the stream breaks.
          if (stream->seen == 0) text = "retry: 1000\n";
          stream->seen = now.number;
          stream->lastEvent = Clock::now();
          text += "data: " + StateJson(now) + "\n\n";
        } else if (StreamIdle(stream->lastEvent, Clock::now())) {
          return false;
        } else {
          text = ": still here\n\n";
        }
        return sink.write(text.data(), text.size());
      },
      [this](bool) { streams_.fetch_sub(1); });
}

void PageServer::OnSet(const httplib::Request& request, httplib::Response& response) {
  const auto setting = PageSetting(DefaultTable(), request.body);
  if (!setting) {
    response.status = 400;
    response.set_content("not a field of the page with a value in its range", "text/plain; charset=utf-8");
    return;
  }
  ctl::BusArguments arguments;
  arguments.settings.push_back(*setting);
  Answer(response, link_.Call(names::kSetChanged, std::move(arguments), kCallTimeout));
}

void PageServer::OnAction(const httplib::Request& request, httplib::Response& response) {
  if (!PageAction(request.body)) {
    response.status = 400;
    response.set_content("not an action of the page", "text/plain; charset=utf-8");
    return;
  }
  ctl::BusArguments arguments;
  arguments.text = request.body;
  Answer(response, link_.Call(names::kQuickAction, std::move(arguments), kCallTimeout));
}

}  // namespace t6::remote
