/*
 * Checks the HTTP client against a local server that plays the replies each test scripts: the
 * request line, headers and body it sends, how it gathers reply text and binary bodies, which URLs
 * it refuses before connecting, and how refusals, silence, aborts, endless or cut bodies and
 * redirects end a call. Serve replaces the fixture's server before each exchange. Context points
 * the client's trace at the fixture, so tests can read the codes it records. Split and OursAmong
 * take a recorded request apart so that header order can be compared.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/net/http_client.h"
#include "core/net/version_service.h"
#include "sim/service/gzip.h"
#include "sim/service/version_service.h"
#include "support/engine_host.h"
#include "support/fault_server.h"

namespace t6::test {
namespace {

using std::chrono::milliseconds;

// A real server on 127.0.0.1 that plays the scripts each test chooses, and a client with a
// short time limit whose trace the test reads.
class HttpClientTest : public testing::Test {
 protected:
  void Serve(std::vector<FaultScript> scripts) {
    // Assigning the unique_ptr destroys any earlier server, so tests that loop over cases can call
    // Answer again for each case.
    server = std::make_unique<FaultServer>(std::move(scripts));
    ASSERT_TRUE(server->Valid());
  }
  void Answer(std::string_view body, int status = 200) { Serve({WholeAnswer(status, body)}); }
  std::string Url(std::string_view path = "/admin/appios") const { return server->Url(path); }
  // Five seconds is well above what any exchange here needs; tests that want a time-out pass a
  // shorter limit.
  HttpContext Context(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    HttpContext context;
    context.trace = &trace;
    context.timeLimit = limit;
    return context;
  }

  CapturedTrace trace;
  std::unique_ptr<FaultServer> server;
};

// The header lines of a request as it came, in their order, and its body.
std::pair<std::vector<std::string>, std::string> Split(const std::string& request) {
  // Each header line ends in "\r\n", and the last one ends where "\r\n\r\n" begins, so the loop
  // stops exactly at headEnd. The body is whatever follows those four bytes.
  const std::size_t headEnd = request.find("\r\n\r\n");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < headEnd;) {
    const std::size_t end = request.find("\r\n", at);
    lines.push_back(request.substr(at, end - at));
    at = end + 2;
  }
  return {lines, request.substr(headEnd + 4)};
}

std::vector<std::string> OursAmong(const std::vector<std::string>& lines) {
  std::vector<std::string> ours;
  for (const std::string& line : lines) {
    // Each name includes its colon, so "Accept:" does not also match "Accept-Language:". Lines
    // come out in the order the request carried them. Host, User-Agent and Content-Length are
    // dropped, so the comparison depends only on these four.
    for (const char* name : {"Accept:", "Accept-Language:", "Content-Type:", "Accept-Encoding:"}) {
      if (line.starts_with(name)) ours.push_back(line);
    }
  }
  return ours;
}

const std::vector<std::string> kFourHeaders{"Accept: *,*/*", "Accept-Language: zh-cn",
                                            "Content-Type: application/x-www-form-urlencoded",
                                            "Accept-Encoding: gzip, deflate"};

TEST_F(HttpClientTest, PostSendsTheBodyAndTheFourHeadersInOrder) {
  Answer("{\"status\":\"1\"}");
  HttpClient client(kHttpUserAgent, Context());
  std::string reply;
  // The body is sent as raw text. Counting it gives 5 bytes for json= and 9 for {"a" : 1}, which
  // makes the 14 in the Content-Length check below.
  ASSERT_EQ(client.HttpPost(Url(), "json={\"a\" : 1}", reply), kHttpDone);
  EXPECT_EQ(reply, "{\"status\":\"1\"}");

  const auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto [lines, body] = Split(requests[0]);
  EXPECT_EQ(lines.at(0), "POST /admin/appios HTTP/1.1");
  EXPECT_EQ(body, "json={\"a\" : 1}") << "sent as it is, not URL-encoded";
  EXPECT_NE(std::ranges::find(lines, std::string("User-Agent: ") + kHttpUserAgent), lines.end());
  EXPECT_NE(std::ranges::find(lines, "Content-Length: 14"), lines.end());
  EXPECT_EQ(OursAmong(lines), kFourHeaders);
}

TEST_F(HttpClientTest, GetSendsTheSameHeadersAndNoBody) {
  Answer("image");
  HttpClient client(kHttpUserAgent, Context());
  // HttpGet fills a caller's buffer and reports the count through read; the GET only needs to
  // succeed here, and the request itself is what is checked.
  std::uint8_t buffer[16];
  std::uint32_t read = 0;
  ASSERT_EQ(client.HttpGet(Url("/firmware/x.bin"), nullptr, buffer, sizeof buffer, read), kHttpDone);
  const auto [lines, body] = Split(server->Requests().at(0));
  EXPECT_EQ(lines.at(0), "GET /firmware/x.bin HTTP/1.1");
  EXPECT_EQ(body, "");
  EXPECT_EQ(OursAmong(lines), kFourHeaders);
}

TEST_F(HttpClientTest, ReplyTextIsReadWholeWhateverTheStatus) {
  const std::string chinese = "{\"description\":\"修复噪音\"}";
  // A 1024-byte body fills exactly one piece, and the 2500-byte one spans three (1024 + 1024 +
  // 452). A 404 body is still handed over whole, and UTF-8 text passes through byte for byte.
  const std::pair<std::string, int> cases[] = {
      {std::string(1024, 'a'), 200}, {std::string(2500, 'b'), 200}, {"<html>gone</html>", 404}, {chinese, 200}};
  for (const auto& [body, status] : cases) {
    Answer(body, status);
    HttpClient client(kHttpUserAgent, Context());
    std::string reply;
    EXPECT_EQ(client.HttpPost(Url(), "json=", reply), kHttpDone);
    EXPECT_EQ(reply, body) << body.size() << " bytes, status " << status;
  }
}

TEST_F(HttpClientTest, ZeroByteCutsTheRestOfItsPiece) {
  std::string body(2500, 'c');
  body[10] = '\0';    // cuts bytes 10..1023
  body[2000] = '\0';  // cuts bytes 2000..2047
  Answer(body);
  HttpClient client(kHttpUserAgent, Context());
  std::string reply;
  ASSERT_EQ(client.HttpPost(Url(), "json=", reply), kHttpDone);
  // Worked through in 1024-byte pieces: piece 0 keeps bytes 0..9, which is 10 bytes. Piece 1 keeps
  // 1024..1999, which is 976 bytes. Piece 2 (2048..2499) has no zero and keeps all 452.
  EXPECT_EQ(reply, std::string(10, 'c') + std::string(2000 - 1024, 'c') + std::string(2500 - 2048, 'c'));
}

TEST_F(HttpClientTest, CompressedBodyArrivesCompressed) {
  Serve({WholeAnswer(200, service::Gzip(std::string(200, 'z')).value(), "Content-Encoding: gzip\r\n")});
  HttpClient client(kHttpUserAgent, Context());
  std::uint8_t buffer[400];
  std::uint32_t read = 0;
  ASSERT_EQ(client.HttpGet(Url(), nullptr, buffer, sizeof buffer, read), kHttpDone);
  ASSERT_GE(read, 2u);
  // 0x1F 0x8B are the first two bytes of every gzip stream, so the client hands the body over
  // undecoded despite Content-Encoding.
  EXPECT_EQ(buffer[0], 0x1F);
  EXPECT_EQ(buffer[1], 0x8B);
}

TEST_F(HttpClientTest, GetNeverReadsBeyondTheBuffer) {
  for (const auto& [bodyLength, expected] : {std::pair{150u, 100u}, std::pair{60u, 60u}}) {
    Answer(std::string(bodyLength, 'x'));
    HttpClient client(kHttpUserAgent, Context());
    // The buffer is one byte larger than the size passed in, and its last byte is a sentinel. A
    // 150-byte body must stop at 100 with the call still kHttpDone, and the sentinel must stay
    // 0xEE.
    std::uint8_t buffer[101];
    buffer[100] = 0xEE;
    std::uint32_t read = 0;
    EXPECT_EQ(client.HttpGet(Url(), nullptr, buffer, 100, read), kHttpDone);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(buffer[100], 0xEE);
  }
}

TEST_F(HttpClientTest, UrlsThatAreNotHttpAreRefusedUnsent) {
  Answer("never");
  // Covers a scheme other than http(s), text with no scheme, and http or https forms with no host
  // or an empty host.
  for (const std::string& url : {"ftp://127.0.0.1:" + std::to_string(server->Port()) + "/x", std::string("no url at all"),
                                std::string("file:///etc/passwd"), std::string("http://"),
                                std::string("http:///etc/passwd"), std::string("https://:443/x"),
                                std::string("http://user@/x"), std::string("http:/127.0.0.1/x")}) {
    HttpClient client(kHttpUserAgent, Context());
    // Starting reply as "old" shows that a refusal also clears what the caller passed in.
    std::string reply = "old";
    EXPECT_EQ(client.HttpPost(url, "json=", reply), kHttpFailure) << url;
    EXPECT_EQ(reply, "");
  }
  EXPECT_TRUE(server->Requests().empty());
  EXPECT_TRUE(trace.lines.empty()) << "a refused URL is not traced";
}

TEST_F(HttpClientTest, RefusedConnectionIsAFailureAndSilenceATimeOut) {
  Answer("x");
  // The URL is taken while the server is still up, so it names a port that nothing listens on once
  // the server is reset.
  const std::string refused = Url();
  server.reset();  // the port is closed now
  HttpClient client(kHttpUserAgent, Context());
  std::string reply;
  EXPECT_EQ(client.HttpPost(refused, "json=", reply), kHttpFailure);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"dwError = 7"});

  Serve({FaultScript{{}, false, true}});
  // The server accepts but never answers, so the 300 ms limit ends the call. back() is used
  // because the trace still holds the line from the refused connection.
  HttpClient patient(kHttpUserAgent, Context(std::chrono::milliseconds(300)));
  EXPECT_EQ(patient.HttpPost(Url(), "json=", reply), kHttpTimeout);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(trace.lines.back(), "dwError = 28");
}

TEST_F(HttpClientTest, AbortFromAnotherThreadEndsAStuckTransfer) {
  Serve({FaultScript{{}, false, true}});
  HttpAbort abort;
  // A five-minute limit leaves the abort as the only thing that could end the call within the 30
  // seconds checked below.
  HttpContext context = Context(std::chrono::minutes(5));
  context.abort = &abort;
  HttpClient client(kHttpUserAgent, context);
  std::thread aborter([&abort] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    abort.Abort();
  });
  std::string reply;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.HttpPost(Url(), "json=", reply), kHttpFailure);
  aborter.join();
  // Far below the five-minute limit: the abort ended it, not the time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // The HttpAbort keeps its aborted state, so a later call through the same context fails at once.
  EXPECT_EQ(client.HttpPost(Url(), "json=", reply), kHttpFailure) << "an aborted worker starts nothing new";
}

// A head announcing `length` bytes of body.
std::string Head(std::size_t length) { return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n"; }

struct StreamCase {
  const char* name;
  FaultScript script;
  HttpContext limits;
  int result;
  // The number expected after "dwError = " in the single trace line the call leaves.
  int code;  // in the trace line
};

// Bodies that never end, fast or slow, or that stop short: the deadline, the low-speed limit,
// the size cap or the cut ends each, whatever the time limit for silence says.
TEST_F(HttpClientTest, EndlessTricklingAndCutBodiesAreEnded) {
  // The silence limit is set high in every context, so that only the limit a case is testing can
  // end it.
  HttpContext deadline;
  deadline.timeLimit = std::chrono::minutes(5);
  deadline.deadline = milliseconds(1500);
  HttpContext lowSpeed = deadline;
  lowSpeed.deadline = std::chrono::minutes(5);
  lowSpeed.lowSpeedTime = std::chrono::seconds(1);
  const FaultStep gigabyte{milliseconds(0), Head(std::size_t{1} << 30)};
  // The head announces 1 GiB, and then one byte follows every 100 ms, about 10 bytes a second.
  const FaultScript trickle{{gigabyte, {milliseconds(100), "x"}}, true};
  const StreamCase cases[] = {
      {"trickle past the deadline", trickle, deadline, kHttpTimeout, 28},
      {"trickle under 100 bytes/s", trickle, lowSpeed, kHttpTimeout, 28},
      {"endless text cut at its cap", {{gigabyte, {milliseconds(0), std::string(1000, 'x')}}, true}, deadline,
       kHttpFailure, 23},
      {"body cut after half", {{{milliseconds(0), Head(1000) + std::string(500, 'x')}}}, deadline, kHttpFailure, 18},
      {"body held after half", {{{milliseconds(0), Head(1000) + std::string(500, 'x')}}, false, true}, lowSpeed,
       kHttpTimeout, 28},
  };
  for (const StreamCase& c : cases) {
    trace.lines.clear();
    Serve({c.script});
    HttpContext context = c.limits;
    context.trace = &trace;
    HttpClient client(kHttpUserAgent, context);
    std::string reply;
    // In every case the reply stays empty: a body that ended early or was cut off is not handed
    // over in part.
    EXPECT_EQ(client.HttpPost(Url(), "json=", reply), c.result) << c.name;
    EXPECT_EQ(reply, "") << c.name;
    EXPECT_EQ(trace.lines, std::vector<std::string>{"dwError = " + std::to_string(c.code)}) << c.name;
  }
}

struct RedirectCase {
  int status;
  const char* method;  // of the request that follows
  bool keepsBody;
};

// Behind a redirect the service finds the method a browser would send: the POST becomes a GET
// without a body for 301, 302 and 303, and stays a POST with its body for 307 and 308.
TEST(HttpClientRedirect, FollowsWithTheMethodTheStatusCallsFor) {
  // The body goes through c_str, so it must hold no zero byte; it is compared whole against what
  // the service recorded after the redirect.
  const std::string body = CheckVersionBody("V2", "1.0.4", kFirmwareType);
  for (const RedirectCase c : {RedirectCase{301, "GET", false}, RedirectCase{302, "GET", false},
                               RedirectCase{303, "GET", false}, RedirectCase{307, "POST", true},
                               RedirectCase{308, "POST", true}}) {
    SCOPED_TRACE(c.status);
    service::VersionConfig config;
    config.misbehaviours.push_back(*service::ParseMisbehaviour("redirect:" + std::to_string(c.status)));
    std::string error;
    const auto service = service::VersionService::Start(config, 0, error);
    ASSERT_TRUE(service) << error;
    HttpClient client(kHttpUserAgent, HttpContext{});
    std::string reply;
    ASSERT_EQ(client.HttpPost(service->CheckUrl(), body.c_str(), reply), kHttpDone);

    const auto requests = service->Requests();
    // Two requests: the original POST, and the one sent to the address the redirect named.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    const service::Request& moved = requests[1];
    EXPECT_EQ(moved.target, "/moved/admin/appios");
    EXPECT_EQ(moved.method, c.method);
    EXPECT_EQ(moved.body, c.keepsBody ? body : "");
    const auto length = service::FindHeader(moved.headers, "Content-Length");
    if (c.keepsBody) {
      EXPECT_EQ(length.value_or(""), std::to_string(body.size()));
      EXPECT_EQ(reply, "{\"status\":\"112300\"}") << "the check answered where it moved to";
    } else {
      EXPECT_FALSE(length) << "a GET carries no Content-Length";
    }
  }
}

}  // namespace
}  // namespace t6::test
