/*
 * Tests the version service twice over: in process, through VersionService::Start on a port the
 * system picks, and as the built program started with command lines. Every exchange runs over a
 * raw loopback TCP connection through WireClient, which writes requests byte for byte and frames
 * answers by Content-Length alone, so status lines, headers, short bodies and closed connections
 * reach the assertions as sent. The in-process tests check the offer JSON, the image download,
 * malformed requests, each misbehaviour and Stop(); the program tests wait for its lines on
 * standard error, send SIGTERM, and check exit status 0 or 2 and the one-line error texts.
 * kHangLimitMs bounds each wait, so a stalled server fails a test instead of hanging it.
 * ZLIB_CONST is defined before zlib.h so that next_in takes a const pointer, which Gunzip points
 * at a const string.
 */
#define ZLIB_CONST
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/service/misbehaviour.h"
#include "sim/service/version_service.h"
#include "support/sim_process.h"

namespace t6::service {
namespace {

using test::kHangLimitMs;
using Clock = std::chrono::steady_clock;

// Four little-endian words, 0x12345678 + 0x9ABCDEF0 + 0x80000000 = 0x2CF13568 after wrapping,
// and a last byte that no word holds.
const std::vector<std::uint8_t> kImage{0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A, 0x00, 0x00, 0x00, 0x80, 0xFF};
// The image as a string, the form a response body takes.
const std::string kImageText(kImage.begin(), kImage.end());
// The checksum as the offer writes it: eight lowercase hex digits.
constexpr const char* kImageChecksum = "2cf13568";

// An answer as it came off the wire.
struct WireResponse {
  // Read from the three digits after "HTTP/1.1 ".
  int status = 0;
  std::vector<Header> headers;
  std::string body;       // what came of the body Content-Length announced
  bool complete = false;  // whether all of it came

  // An empty text for an absent header, so a test that expects no such header compares with "".
  std::string HeaderValue(std::string_view name) const { return std::string(FindHeader(headers, name).value_or("")); }
  // 0 when the header is absent, so such an answer is read with no body; std::stoul throws on a
  // value that is not a number.
  std::size_t ContentLength() const {
    const auto value = FindHeader(headers, "Content-Length");
    return value ? std::stoul(std::string(*value)) : 0;
  }
};

// A plain client on one TCP connection: the test writes each request byte for byte and reads
// answers framed by Content-Length, so that whatever the server does shows.
class WireClient {
 public:
  // SOCK_CLOEXEC keeps the descriptor out of the programs the tests start. When connect fails the
  // descriptor is reset, so Send answers false, which is how a stopped service shows.
  explicit WireClient(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) fd_.Reset();
  }

  bool Send(std::string_view bytes) {
    // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE, which would end
    // the test binary; a partial send also counts as a failure.
    return fd_.Valid() && ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == std::ssize(bytes);
  }

  // nullopt when the connection ended, or the hang limit passed, before a whole head came.
  std::optional<WireResponse> Receive() {
    std::size_t headEnd;
    // Reads until a blank line ends the head; bytes read beyond it stay in received_ for the body
    // or the next answer.
    while ((headEnd = received_.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadMore()) return std::nullopt;
    }
    WireResponse response;
    // The head keeps the last header's CRLF, so the loop below finds an end for every header line.
    std::string_view head = std::string_view(received_).substr(0, headEnd + 2);
    // "HTTP/1.1 " is nine characters, so the status code sits at offsets 9 to 11.
    response.status = std::stoi(std::string(head.substr(9, 3)));
    // Drops the status line, leaving only header lines.
    head.remove_prefix(head.find("\r\n") + 2);
    for (std::size_t end; (end = head.find("\r\n")) != std::string_view::npos; head.remove_prefix(end + 2)) {
      const std::size_t colon = head.find(':');
      const std::string_view value = head.substr(colon + 1, end - colon - 1);
      // The first character after the colon, the space servers put there, is dropped.
      response.headers.push_back({std::string(head.substr(0, colon)), std::string(value.substr(1))});
    }
    // The head and its blank line end four bytes past headEnd.
    received_.erase(0, headEnd + 4);
    const std::size_t length = response.ContentLength();
    // A body cut short by a closed connection or the hang limit leaves complete false instead of
    // failing here.
    while (received_.size() < length && ReadMore()) {
    }
    response.complete = received_.size() >= length;
    // Bytes beyond Content-Length stay buffered for a later answer on this connection.
    response.body = received_.substr(0, length);
    received_.erase(0, response.body.size());
    return response;
  }

  // Whether the server closed the connection without sending anything more.
  bool EndsHere() { return !ReadMore() && received_.empty() && closed_; }

 private:
  // false at the connection's end, on an error, or after the hang limit.
  bool ReadMore() {
    pollfd entry{fd_.Get(), POLLIN, 0};
    // poll returns 0 on a timeout and -1 on an error; either ends the read.
    if (::poll(&entry, 1, kHangLimitMs) != 1) return false;
    char buffer[16384];
    const ssize_t got = ::recv(fd_.Get(), buffer, sizeof buffer, 0);
    // An orderly close reads 0 bytes; a reset counts as closed too.
    closed_ = got == 0 || (got < 0 && errno == ECONNRESET);
    if (got <= 0) return false;
    received_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  // UniqueFd closes the socket when the client goes away.
  UniqueFd fd_;
  std::string received_;
  bool closed_ = false;
};

// A check as a form body of one field, json=, whose JSON is left unencoded. The default
// softwareVersion, 1.0.4, is older than the 1.0.7 of WithImage, so a plain Ask gets an offer.
std::string CheckBody(std::string_view type, std::string_view softwareVersion = "1.0.4") {
  // Spaced as the maker's panel spaces it.
  return R"(json={"method" : "checkVersion", "parameters" : { "hardwareVersion":"HW-2",)"
         R"("softwareVersion" : ")" +
         std::string(softwareVersion) + R"(","type" : ")" + std::string(type) + R"("}})";
}

// Content-Length frames the body; each request goes on a connection of its own, so keep-alive
// plays no part.
std::string Post(std::string_view target, std::string_view body) {
  return "POST " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

std::string Get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// nullopt when the connection or the send fails, or when no head comes back; the client closes its
// socket on return.
std::optional<WireResponse> Exchange(std::uint16_t port, const std::string& request) {
  WireClient client(port);
  if (!client.Send(request)) return std::nullopt;
  return client.Receive();
}

// An object, or null when `text` is no JSON object.
Json::Value ParseObject(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  // A failed parse or a non-object gives a null value, which the not-json case checks with isNull
  // and against which field comparisons fail.
  if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || !root.isObject()) return {};
  return root;
}

std::string Gunzip(const std::string& data) {
  z_stream stream{};
  // 15 + 16 window bits tell zlib to expect a gzip header and trailer.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
  std::string out(64 * 1024, '\0');
  stream.next_in = reinterpret_cast<const Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // One inflate into 64 KiB: a stream that does not end within that room, or a corrupt one, gives
  // an empty string.
  const int result = inflate(&stream, Z_FINISH);
  // total_out counts the bytes inflated, so the buffer shrinks to them.
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : std::string();
}

// Stop() on a thread of its own: whether it returned within the hang limit. A server whose Stop()
// hangs is given up, so that the test fails instead of hanging too.
template <typename Server>
bool StopsPromptly(std::unique_ptr<Server>& server) {
  // The promise lives in a shared_ptr, so the detached thread can still set it after this function
  // has returned.
  auto done = std::make_shared<std::promise<void>>();
  const auto stopped = done->get_future();
  std::thread([raw = server.get(), done] {
    raw->Stop();
    done->set_value();
  }).detach();
  if (stopped.wait_for(std::chrono::milliseconds(kHangLimitMs)) == std::future_status::ready) return true;
  // The server is released, not destroyed: destroying it while the detached thread is still inside
  // Stop() would free it under that thread.
  static_cast<void>(server.release());
  return false;
}

// Polls Requests() every millisecond until count requests have arrived or the hang limit passes.
template <typename Server>
bool WaitForRequests(const Server& server, std::size_t count) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kHangLimitMs);
  while (server.Requests().size() < count) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class VersionServiceTest : public testing::Test {
 protected:
  // A 13-byte image offered as 1.0.7, with a description outside ASCII to see UTF-8 pass through
  // untouched.
  static VersionConfig WithImage() {
    VersionConfig config;
    config.firmware = kImage;
    config.firmwareVersion = "1.0.7";
    config.description = "Quieter fans · menos ruido";
    return config;
  }

  bool Start(VersionConfig config) {
    std::string error;
    // Port 0 lets the system choose a free port. Assigning service destroys any service started
    // before, so a test may start several in turn.
    service = VersionService::Start(std::move(config), 0, error);
    // EXPECT rather than ASSERT, so the error text is printed and the caller can ASSERT on the
    // result.
    EXPECT_TRUE(service) << error;
    return service != nullptr;
  }

  bool StartMisbehaving(VersionConfig config, std::string_view mode) {
    const auto misbehaviour = ParseMisbehaviour(mode);
    EXPECT_TRUE(misbehaviour) << mode;
    // A text that does not parse adds nothing and keeps Start from running, so the caller's ASSERT
    // fails on the false result.
    if (misbehaviour) config.misbehaviours.push_back(*misbehaviour);
    return misbehaviour && Start(std::move(config));
  }

  std::optional<WireResponse> Ask(std::string_view type) {
    return Exchange(service->Port(), Post("/admin/appios", CheckBody(type)));
  }

  // A GET of an address the service gave out.
  std::optional<WireResponse> Fetch(const std::string& url) {
    const std::string origin = "http://127.0.0.1:" + std::to_string(service->Port());
    // A URL on another origin gives nullopt, so an offer pointing elsewhere fails the caller's
    // ASSERT; otherwise its path is fetched with GET.
    if (!url.starts_with(origin)) return std::nullopt;
    return Exchange(service->Port(), Get(url.substr(origin.size())));
  }

  std::unique_ptr<VersionService> service;
};

// filesize 13 is the length of kImage; urlPath is built from the port and the offered version.
TEST_F(VersionServiceTest, AFirmwareOfferNamesTheImageItsSizeAndItsChecksum) {
  ASSERT_TRUE(Start(WithImage()));
  const auto answer = Ask("t6-release");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(answer->HeaderValue("Content-Type").starts_with("application/json"));
  // UTF-8 as it is, not escaped.
  EXPECT_NE(answer->body.find("fans · menos"), std::string::npos);
  const Json::Value reply = ParseObject(answer->body);
  // "112304" is the status the tests expect whenever an image or page is offered; with nothing to
  // offer they expect "112300".
  EXPECT_EQ(reply["status"], "112304");
  EXPECT_EQ(reply["description"], "Quieter fans · menos ruido");
  EXPECT_EQ(reply["filesize"], 13);
  EXPECT_EQ(reply["urlPath"], "http://127.0.0.1:" + std::to_string(service->Port()) + "/firmware/t6-1.0.7.bin");
  EXPECT_EQ(reply["urlPath"], service->FirmwareUrl());
  EXPECT_EQ(reply["softwareVersion"], "1.0.7");
  EXPECT_EQ(reply["hardwareVersion"], "HW-2");
  EXPECT_EQ(reply["checksum"], kImageChecksum);

  // The image is fetched at the very address the offer gives, so the offer and the route must
  // agree.
  const auto image = Fetch(reply["urlPath"].asString());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->status, 200);
  EXPECT_EQ(image->body, kImageText);
}

TEST_F(VersionServiceTest, APanelOfferPointsAtThePageDocumentOrLeavesThePanelItsOwnPage) {
  const std::string page = "https://downloads.example/t6?from=panel";
  VersionConfig config;
  config.panelVersion = "2.1.0";
  config.pageUrl = page;
  ASSERT_TRUE(Start(config));
  // value_or turns a missing answer into an empty body whose parse is null, so the comparisons
  // fail instead of dereferencing nullopt.
  const Json::Value reply = ParseObject(Ask("panel-t6-release").value_or(WireResponse{}).body);
  EXPECT_EQ(reply["status"], "112304");
  EXPECT_EQ(reply["softwareVersion"], "2.1.0");
  EXPECT_EQ(reply["urlPath"], service->PageDocumentUrl());
  const auto document = Fetch(reply["urlPath"].asString());
  ASSERT_TRUE(document);
  // filesize announces the page document's true length.
  EXPECT_EQ(reply["filesize"].asLargestUInt(), document->body.size());
  EXPECT_LT(document->body.size(), 1024u);
  EXPECT_NE(document->body.find("<" + page + ">"), std::string::npos) << document->body;

  // Restarting without a page replaces the first service; the offer stays, with a fixed filesize
  // of 5000.
  config.pageUrl.clear();
  ASSERT_TRUE(Start(config));
  const Json::Value withoutPage = ParseObject(Ask("panel-t6-release").value_or(WireResponse{}).body);
  EXPECT_EQ(withoutPage["status"], "112304");
  EXPECT_EQ(withoutPage["filesize"], 5000);
}

TEST_F(VersionServiceTest, WithNothingToOfferTheStatusIsAnother) {
  struct Case {
    bool image;
    const char* type;
  };
  // No image for the card, a panel type with no panelVersion, and a type the service does not
  // know: each gets HTTP 200, "112300" and no urlPath.
  for (const Case c : {Case{false, "t6-release"}, Case{true, "panel-t6-release"}, Case{true, "t5-release"}}) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(Start(c.image ? WithImage() : VersionConfig{}));
    const auto answer = Ask(c.type);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    const Json::Value reply = ParseObject(answer->body);
    EXPECT_EQ(reply["status"], "112300");
    EXPECT_FALSE(reply.isMember("urlPath"));
  }
}

TEST_F(VersionServiceTest, OnlyACardWithAnOlderVersionIsOfferedTheImage) {
  struct Case {
    const char* reported;
    bool alwaysOffer;
    const char* status;
  };
  // The offer is 1.0.7.
  for (const Case c : {Case{"1.0.4", false, "112304"}, Case{"0.9.99", false, "112304"}, Case{"1.0", false, "112304"},
                       Case{"1.0.7", false, "112300"}, Case{"1.0.7.0", false, "112300"},
                       Case{"1.0.10", false, "112300"}, Case{"2", false, "112300"}, Case{"1.0.7", true, "112304"},
                       Case{"9.9.9", true, "112304"}}) {
    SCOPED_TRACE(std::string(c.reported) + (c.alwaysOffer ? " always" : ""));
    VersionConfig config = WithImage();
    config.alwaysOffer = c.alwaysOffer;
    ASSERT_TRUE(Start(config));
    const auto answer = Exchange(service->Port(), Post("/admin/appios", CheckBody("t6-release", c.reported)));
    EXPECT_EQ(ParseObject(answer.value_or(WireResponse{}).body)["status"], c.status);
  }
}

// Every refusal carries a nonempty body under 200 bytes and a status: 400 for a check that is
// malformed or sent as GET, 404 for an image the service does not hold.
TEST_F(VersionServiceTest, AMalformedCheckGetsAShortRefusal) {
  ASSERT_TRUE(Start(WithImage()));
  const std::string parameters = R"("parameters":{"hardwareVersion":"H","softwareVersion":"1","type":"t6-release"})";
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {Get("/admin/appios"), 400},
      {Post("/admin/appios", CheckBody("t6-release").substr(5)), 400},  // no json=
      {Post("/admin/appios", "json={\"method\":"), 400},
      {Post("/admin/appios", CheckBody("t6-release") + "&type=panel-t6-release"), 400},  // a second field
      {Post("/admin/appios", "json=%7B%22method%22%3A%22checkVersion%22%7D"), 400},  // decoded, no parameters
      {Post("/admin/appios", R"(json={"method":"getVersion",)" + parameters + "}"), 400},
      {Post("/admin/appios", R"(json={"method":"checkVersion","parameters":{"type":"t6-release"}})"), 400},
      {Post("/admin/appios", R"(json={"method":"checkVersion",)" + parameters + "}x"), 400},
      {Get("/firmware/t6-9.9.9.bin"), 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const auto answer = Exchange(service->Port(), c.request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_FALSE(answer->body.empty());
    EXPECT_LT(answer->body.size(), 200u);
  }
}

// A client that encodes the whole value, spaces as '+' and every other byte as %XX.
TEST_F(VersionServiceTest, AFormEncodedCheckIsReadAsFormDecodersReadIt) {
  ASSERT_TRUE(Start(WithImage()));
  std::string body = "json=";
  // substr(5) drops the "json=" prefix, so only the value is encoded.
  for (const char c : CheckBody("t6-release").substr(5)) {
    char escape[4];
    // Four bytes hold '%', two digits and the NUL; the unsigned char cast keeps bytes above 0x7F
    // at two digits instead of a sign-extended value.
    std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
    // The server must turn '+' back into a space and every %XX into its byte for the JSON to
    // parse.
    body += c == ' ' ? std::string("+") : std::string(escape);
  }
  const auto answer = Exchange(service->Port(), Post("/admin/appios", body));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200) << answer->body;
  EXPECT_EQ(ParseObject(answer->body)["status"], "112304");
}

// An answer and the time from before connecting to its arrival, which the slow case needs.
struct Outcome {
  WireResponse response;
  std::chrono::milliseconds took{};
};

TEST_F(VersionServiceTest, EachMisbehaviourShowsOnTheWire) {
  struct Case {
    const char* mode;
    bool fetchImage;  // or ask for the offer
    void (*expect)(const Outcome&);
  };
  // Each row starts a service with one misbehaviour and makes one exchange: wrong-checksum gives
  // the true checksum plus one, the filesize rows give a string, a negative and an oversized size,
  // and gzip compresses the offer or the image.
  const Case cases[] = {
      {"not-found", false, [](const Outcome& o) {
         EXPECT_EQ(o.response.status, 404);
         EXPECT_NE(o.response.body.find("<html>"), std::string::npos);
       }},
      {"not-json", false, [](const Outcome& o) {
         EXPECT_EQ(o.response.status, 200);
         EXPECT_TRUE(o.response.HeaderValue("Content-Type").starts_with("text/html"));
         EXPECT_TRUE(ParseObject(o.response.body).isNull());
       }},
      {"wrong-checksum", false,
       [](const Outcome& o) { EXPECT_EQ(ParseObject(o.response.body)["checksum"], "2cf13569"); }},
      {"string-filesize", false, [](const Outcome& o) { EXPECT_EQ(ParseObject(o.response.body)["filesize"], "13"); }},
      {"negative-filesize", false, [](const Outcome& o) { EXPECT_EQ(ParseObject(o.response.body)["filesize"], -1); }},
      {"huge-filesize", false, [](const Outcome& o) { EXPECT_EQ(ParseObject(o.response.body)["filesize"], 98305); }},
      {"array-description", false, [](const Outcome& o) {
         const Json::Value description = ParseObject(o.response.body)["description"];
         EXPECT_TRUE(description.isArray());
       }},
      {"gzip", false, [](const Outcome& o) {
         EXPECT_EQ(o.response.HeaderValue("Content-Encoding"), "gzip");
         EXPECT_EQ(ParseObject(Gunzip(o.response.body))["checksum"], kImageChecksum);
       }},
      {"slow:300", false, [](const Outcome& o) {
         EXPECT_EQ(ParseObject(o.response.body)["status"], "112304");
         // The time covers connecting, sending and the answer, so it cannot fall under the delay.
         EXPECT_GE(o.took, std::chrono::milliseconds(300));
       }},
      {"short-body", true, [](const Outcome& o) {
         // complete holds because Content-Length announces 12 bytes: the body is cut and framed as
         // whole, not ended early.
         EXPECT_TRUE(o.response.complete);
         EXPECT_EQ(o.response.body, kImageText.substr(0, 12));
       }},
      {"redirect:307@firmware", true, [](const Outcome& o) {
         EXPECT_EQ(o.response.status, 307);
         // The Location keeps the image's name under /moved/.
         EXPECT_TRUE(o.response.HeaderValue("Location").ends_with("/moved/firmware/t6-1.0.7.bin"));
       }},
      {"gzip", true, [](const Outcome& o) { EXPECT_EQ(Gunzip(o.response.body), kImageText); }},
  };
  // Each row starts its own service, replacing the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(StartMisbehaving(WithImage(), c.mode));
    const auto start = Clock::now();
    const auto response = c.fetchImage ? Fetch(service->FirmwareUrl()) : Ask("t6-release");
    ASSERT_TRUE(response);
    c.expect({*response, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)});
  }
}

TEST_F(VersionServiceTest, OnlyTheFirstDownloadIsShort) {
  ASSERT_TRUE(StartMisbehaving(WithImage(), "first-download-short"));
  // The first download gets 12 of the 13 bytes; the next two get the whole image.
  for (const std::size_t length : {12u, 13u, 13u}) {
    const auto image = Fetch(service->FirmwareUrl());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->body, kImageText.substr(0, length));
  }
}

// Cutting one byte off a one-byte image leaves an empty body that is still a 200 with
// Content-Length 0.
TEST_F(VersionServiceTest, AOneByteImageCutShortIsAnEmptyBody) {
  VersionConfig config = WithImage();
  config.firmware = std::vector<std::uint8_t>{0x42};
  ASSERT_TRUE(StartMisbehaving(config, "short-body"));
  const auto image = Fetch(service->FirmwareUrl());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->status, 200);
  EXPECT_EQ(image->HeaderValue("Content-Length"), "0");
  EXPECT_EQ(image->body, "");
}

// A suffix aims a misbehaviour at one route: gzip reaches only the check and not-found only the
// image, whose 404 is not compressed.
TEST_F(VersionServiceTest, AMisbehaviourAimedAtOneRouteLeavesTheOthersAlone) {
  VersionConfig config = WithImage();
  config.misbehaviours = {*ParseMisbehaviour("not-found@firmware"), *ParseMisbehaviour("gzip@check")};
  ASSERT_TRUE(Start(config));
  const auto answer = Ask("t6-release");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->HeaderValue("Content-Encoding"), "gzip");
  EXPECT_EQ(ParseObject(Gunzip(answer->body))["status"], "112304");
  const auto image = Fetch(service->FirmwareUrl());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->status, 404);
  EXPECT_EQ(image->HeaderValue("Content-Encoding"), "");
}

TEST(ServiceMisbehaviourText, NamesAValueOrARouteOnlyWhereOneBelongs) {
  // Refused: a value where none belongs (gzip:5), a route on a misbehaviour that takes none
  // (wrong-checksum@check) or a route that names none (gzip@image, gzip@), a slow with a missing,
  // non-numeric or too large delay, a redirect without a status or with 304, and unknown names.
  // slow:600000 is taken by the Stop test, so 600001 is just past the top.
  for (const char* text : {"slow", "slow:", "slow:x", "slow:600001", "gzip:5", "wrong-checksum@check", "gzip@image",
                           "gzip@", "loud", "", "redirect", "redirect:304", "silent", "cut-body"}) {
    EXPECT_FALSE(ParseMisbehaviour(text)) << text;
  }
  // The delay, the route and the redirect status come back as parsed fields.
  const auto slow = ParseMisbehaviour("slow:250@page");
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->fault, Fault::kSlow);
  EXPECT_EQ(slow->delay, std::chrono::milliseconds(250));
  EXPECT_EQ(slow->route, Route::kPage);
  const auto redirect = ParseMisbehaviour("redirect:307@check");
  ASSERT_TRUE(redirect);
  EXPECT_EQ(redirect->status, 307);
}

// Stop() waits out neither an answer held back nor a connection left idle, and a stopped
// service is no longer there, as for a client whose service is down.
TEST_F(VersionServiceTest, StopEndsAHeldAnswerAndAnIdleConnection) {
  // Ten minutes of delay keeps the answer held well past the hang limit.
  ASSERT_TRUE(StartMisbehaving(WithImage(), "slow:600000"));
  const std::uint16_t port = service->Port();
  // A connection that sends nothing.
  WireClient idle(port);
  WireClient waiting(port);
  ASSERT_TRUE(waiting.Send(Post("/admin/appios", CheckBody("t6-release"))));
  // Stop is called only once the server holds the request, so it meets an answer in progress.
  ASSERT_TRUE(WaitForRequests(*service, 1));
  EXPECT_TRUE(StopsPromptly(service));
  // The server closes the idle connection rather than leaving it open.
  EXPECT_TRUE(idle.EndsHere());
  // After Stop nothing listens, so connect fails and Send answers false.
  EXPECT_FALSE(WireClient(port).Send(Get("/")));
}

// cpp-httplib compresses a text answer for a client that accepts gzip unless told otherwise;
// the maker's service does not, and the panel reads its page document as it comes.
TEST_F(VersionServiceTest, AnswersGoOutAsTheyAreToAClientThatAcceptsGzip) {
  VersionConfig config;
  config.panelVersion = "2.1.0";
  config.pageUrl = "https://downloads.example/t6";
  ASSERT_TRUE(Start(config));
  const std::string origin = "http://127.0.0.1:" + std::to_string(service->Port());
  // The page document and a path with no route: both go out uncompressed, though the client
  // accepts gzip.
  for (const std::string& path : {service->PageDocumentUrl().substr(origin.size()), std::string("/none")}) {
    SCOPED_TRACE(path);
    const auto answer = Exchange(service->Port(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                  "Accept-Encoding: gzip, deflate, br\r\n\r\n");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->HeaderValue("Content-Encoding"), "");
    EXPECT_TRUE(answer->body.find("<https://downloads.example/t6>") != std::string::npos ||
                answer->body.find("<html>") != std::string::npos)
        << answer->body;
  }
}

// The program, its standard output turned to standard error so that its lines can be awaited.
class VersionServiceProgram : public testing::Test {
 protected:
  std::unique_ptr<test::ChildProcess> Start(std::vector<std::string> options) {
    options.insert(options.begin(), {"-c", R"(exec "$0" "$@" >&2)", T6VERSION_SERVICE_PATH});
    return std::make_unique<test::ChildProcess>("/bin/sh", options);
  }

  // A temporary folder for the image files the tests write.
  test::TempFolder folder;
};

TEST_F(VersionServiceProgram, ServesItsOptionsUntilTerminated) {
  const std::string image = folder.Path() + "/image.bin";
  std::ofstream(image, std::ios::binary) << kImageText;
  // --always-offer makes the service offer the image although the card reports the same version,
  // and wrong-checksum shows in the answer.
  auto program = Start(
      {"--firmware", image, "--firmware-version", "1.2.3", "--misbehave", "wrong-checksum", "--always-offer"});
  ASSERT_TRUE(program->WaitForLine("listening on http://127.0.0.1:"));
  const std::string& line = program->ErrorLines().back();
  // The port follows the ten characters of the loopback address and its colon; std::stoi stops at
  // the '/' after its digits.
  const auto port = static_cast<std::uint16_t>(std::stoi(line.substr(line.find("127.0.0.1:") + 10)));
  EXPECT_EQ(line, "listening on http://127.0.0.1:" + std::to_string(port) + "/admin/appios");

  const auto answer = Exchange(port, Post("/admin/appios", CheckBody("t6-release", "1.2.3")));
  ASSERT_TRUE(answer);
  const Json::Value reply = ParseObject(answer->body);
  EXPECT_EQ(reply["softwareVersion"], "1.2.3");
  EXPECT_EQ(reply["checksum"], "2cf13569");
  program->Signal(SIGTERM);
  // SIGTERM ends the service with exit status 0.
  EXPECT_EQ(program->WaitForExit(), 0);
}

TEST_F(VersionServiceProgram, ABadOptionIsOneLineAndStatus2) {
  const std::vector<std::vector<std::string>> cases{
      {"--port", "65536"},        {"--misbehave", "loud"},   {"--firmware", folder.Path() + "/none.bin"},
      {"--panel-version", "2 1"}, {"--page", "a<b>"},        {"--misbehave", "redirect:200"},
      {"--firmware"},             {"--description", "\xFF"}, {"--help-me"},
  };
  for (const auto& options : cases) {
    SCOPED_TRACE(options[0] + " " + options.back());
    // Started without the shell, so standard output stays apart from the error lines counted here.
    test::ChildProcess program(T6VERSION_SERVICE_PATH, options);
    EXPECT_EQ(program.WaitForExit(), 2);
    EXPECT_EQ(program.ErrorLines().size(), 1u);
  }
}

// A bad command line: exit 2 and one line naming the option and what it takes.
TEST_F(VersionServiceProgram, EachBadCommandLineNamesTheOptionAndWhatItTakes) {
  // Each row pairs a command line with texts its one error line must contain: a port in hex or out
  // of range, a missing value, a missing file or a folder as firmware, an unknown misbehaviour,
  // option or stray word, a value on a flag, an empty value, a version with characters outside its
  // form, text that is not UTF-8 and a page with angle brackets.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"--port", "65536"}, {"--port", "0 to 65535"}},
      {{"--port", "-1"}, {"--port", "0 to 65535"}},
      {{"--port", "0x50"}, {"--port", "0 to 65535"}},
      {{"--port"}, {"--port needs a value"}},
      {{"--firmware", folder.Path() + "/none.bin"}, {"--firmware", "none.bin"}},
      {{"--firmware", folder.Path()}, {"--firmware", folder.Path()}},
      {{"--misbehave", "loud"}, {"--misbehave", "no misbehaviour loud"}},
      {{"--misbehave", "redirect:200"}, {"--misbehave", "redirect:200"}},
      {{"--misbehave", "slow:x@check"}, {"--misbehave", "slow:x@check"}},
      {{"--bogus"}, {"unknown option --bogus"}},
      {{"--always-offer", "now"}, {"now"}},
      {{"--always-offer=1"}, {"--always-offer takes no value"}},
      {{"--port=65536"}, {"--port", "0 to 65535"}},
      {{"--firmware-version="}, {"--firmware-version needs a value"}},
      {{"--firmware-version", "1.0.5/x"}, {"--firmware-version", "a version is 1 to 32 letters"}},
      {{"--panel-version=2 1"}, {"--panel-version", "a version is 1 to 32 letters"}},
      {{"--description", "\xFF"}, {"--description", "UTF-8 text of at most 4096 bytes"}},
      {{"--page", "a<b>"}, {"--page", "without < or >"}},
  };
  for (const auto& [options, said] : cases) {
    SCOPED_TRACE(testing::PrintToString(options));
    test::ChildProcess program(T6VERSION_SERVICE_PATH, options);
    EXPECT_EQ(program.WaitForExit(), 2);
    ASSERT_EQ(program.ErrorLines().size(), 1u);
    const std::string& line = program.ErrorLines()[0];
    // The line starts with the program's name and ends by pointing to --help, and nothing goes to
    // standard output.
    EXPECT_TRUE(line.starts_with("t6version-service: ")) << line;
    EXPECT_TRUE(line.ends_with("; try 't6version-service --help'")) << line;
    for (const std::string& part : said) EXPECT_NE(line.find(part), std::string::npos) << line;
    EXPECT_EQ(program.Output(), "");
  }
}

// Every option of the manual page is taken, in any order; the service then listens until told
// to stop.
TEST_F(VersionServiceProgram, EveryOptionOfTheManualIsTaken) {
  const std::string image = folder.Path() + "/image.bin";
  std::ofstream(image, std::ios::binary) << kImageText;
  // Options in both the spaced and the = form, a repeated --misbehave, and sets for an image, a
  // panel and misbehaviours: each must reach the listening line and exit 0 on SIGTERM.
  const std::vector<std::vector<std::string>> cases{
      {},
      {"--port", "0"},
      {"--firmware", image, "--firmware-version", "1.2.3", "--description", "新固件", "--always-offer"},
      {"--always-offer", "--firmware=" + image, "--firmware-version=1.2.3", "--description=新固件"},
      {"--port=0", "--panel-version=2.0.0", "--page=https://downloads.example/t6", "--misbehave=not-json"},
      {"--panel-version", "2.0.0", "--page", "https://downloads.example/t6"},
      {"--misbehave", "slow:10@check", "--misbehave", "gzip", "--misbehave", "redirect:307@firmware"},
      {"--misbehave", "first-download-short", "--firmware", image},
  };
  for (const auto& options : cases) {
    SCOPED_TRACE(testing::PrintToString(options));
    auto program = Start(options);
    ASSERT_TRUE(program->WaitForLine("listening on http://127.0.0.1:"));
    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(), 0);
  }
  // --help, -h and --version answer on standard output and exit 0.
  const std::pair<std::vector<std::string>, std::string> answered[] = {
      {{"--help"}, "usage: t6version-service [--port N]"},
      {{"-h"}, "usage: t6version-service [--port N]"},
      {{"--version"}, "t6version-service 0.1.0\n"},
  };
  for (const auto& [options, start] : answered) {
    test::ChildProcess program(T6VERSION_SERVICE_PATH, options);
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_TRUE(program.Output().starts_with(start)) << program.Output();
  }
}

}  // namespace
}  // namespace t6::service
