#include <gtest/gtest.h>

#include <thread>

#include "core/net/http_client.h"
#include "sim/service/http_server.h"
#include "support/engine_host.h"

namespace t6::test {
namespace {

using service::HttpServer;
using service::Request;
using service::Response;

// A real server on 127.0.0.1 whose answer each test chooses, and a client with a short time
// limit whose trace the test reads.
class HttpClientTest : public testing::Test {
 protected:
  void Serve(std::function<Response(const Request&)> handler) {
    std::string error;
    server = HttpServer::Start(0, std::move(handler), error);
    ASSERT_TRUE(server) << error;
  }
  void Answer(std::string body, int status = 200) {
    Serve([body, status](const Request&) {
      Response response;
      response.status = status;
      response.body = body;
      return response;
    });
  }
  std::string Url(const std::string& path = "/admin/appios") const {
    return "http://127.0.0.1:" + std::to_string(server->Port()) + path;
  }
  HttpContext Context(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    HttpContext context;
    context.trace = &trace;
    context.timeLimit = limit;
    return context;
  }

  CapturedTrace trace;
  std::unique_ptr<HttpServer> server;
};

TEST_F(HttpClientTest, PostSendsTheBodyAndTheFourHeadersInOrder) {
  Answer("{\"status\":\"1\"}");
  CHttpClient client(kHttpUserAgent, Context());
  std::string reply;
  ASSERT_EQ(client.HttpPost(Url(), "json={\"a\" : 1}", reply), kHttpDone);
  EXPECT_EQ(reply, "{\"status\":\"1\"}");

  const auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 1u);
  const Request& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/admin/appios");
  EXPECT_EQ(request.body, "json={\"a\" : 1}") << "sent as it is, not URL-encoded";
  std::vector<std::string> ours;
  for (const auto& header : request.headers) {
    if (header.name == "User-Agent") {
      EXPECT_EQ(header.value, kHttpUserAgent);
    }
    for (const char* name : {"Accept", "Accept-Language", "Content-Type", "Accept-Encoding"}) {
      if (header.name == name) ours.push_back(header.name + ": " + header.value);
    }
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"Accept: *,*/*", "Accept-Language: zh-cn",
                                            "Content-Type: application/x-www-form-urlencoded",
                                            "Accept-Encoding: gzip, deflate"}));
}

TEST_F(HttpClientTest, GetSendsTheSameHeadersAndNoBody) {
  Answer("image");
  CHttpClient client(kHttpUserAgent, Context());
  std::uint8_t buffer[16];
  std::uint32_t read = 0;
  ASSERT_EQ(client.HttpGet(Url("/firmware/x.bin"), nullptr, buffer, sizeof buffer, read), kHttpDone);
  const Request request = server->Requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.body, "");
  EXPECT_TRUE(service::FindHeader(request.headers, "Accept-Language"));
}

TEST_F(HttpClientTest, ReplyTextIsReadWholeWhateverTheStatus) {
  const std::string chinese = "{\"description\":\"修复噪音\"}";
  const std::pair<std::string, int> cases[] = {
      {std::string(1024, 'a'), 200}, {std::string(2500, 'b'), 200}, {"<html>gone</html>", 404}, {chinese, 200}};
  for (const auto& [body, status] : cases) {
    Answer(body, status);
    CHttpClient client(kHttpUserAgent, Context());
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
  CHttpClient client(kHttpUserAgent, Context());
  std::string reply;
  ASSERT_EQ(client.HttpPost(Url(), "json=", reply), kHttpDone);
  EXPECT_EQ(reply, std::string(10, 'c') + std::string(2000 - 1024, 'c') + std::string(2500 - 2048, 'c'));
}

TEST_F(HttpClientTest, CompressedBodyArrivesCompressed) {
  Serve([](const Request&) {
    Response response;
    response.body = std::string(200, 'z');
    response.gzip = true;
    return response;
  });
  CHttpClient client(kHttpUserAgent, Context());
  std::uint8_t buffer[400];
  std::uint32_t read = 0;
  ASSERT_EQ(client.HttpGet(Url(), nullptr, buffer, sizeof buffer, read), kHttpDone);
  ASSERT_GE(read, 2u);
  EXPECT_EQ(buffer[0], 0x1F);
  EXPECT_EQ(buffer[1], 0x8B);
}

TEST_F(HttpClientTest, GetNeverReadsBeyondTheBuffer) {
  for (const auto& [bodyLength, expected] : {std::pair{150u, 100u}, std::pair{60u, 60u}}) {
    Answer(std::string(bodyLength, 'x'));
    CHttpClient client(kHttpUserAgent, Context());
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
  for (const std::string& url : {"ftp://127.0.0.1:" + std::to_string(server->Port()) + "/x", std::string("no url at all"),
                                std::string("file:///etc/passwd"), std::string("http://"),
                                std::string("http:///etc/passwd"), std::string("https://:443/x"),
                                std::string("http://user@/x"), std::string("http:/127.0.0.1/x")}) {
    CHttpClient client(kHttpUserAgent, Context());
    std::string reply = "old";
    EXPECT_EQ(client.HttpPost(url, "json=", reply), kHttpFailure) << url;
    EXPECT_EQ(reply, "");
  }
  EXPECT_TRUE(server->Requests().empty());
  EXPECT_TRUE(trace.lines.empty()) << "a refused URL is not traced";
}

TEST_F(HttpClientTest, RefusedConnectionIsAFailureAndSilenceATimeOut) {
  Answer("x");
  const std::string refused = Url();
  server.reset();  // the port is closed now
  CHttpClient client(kHttpUserAgent, Context());
  std::string reply;
  EXPECT_EQ(client.HttpPost(refused, "json=", reply), kHttpFailure);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"dwError = 7"});

  Serve([](const Request&) {
    Response response;
    response.silent = true;
    return response;
  });
  CHttpClient patient(kHttpUserAgent, Context(std::chrono::milliseconds(300)));
  EXPECT_EQ(patient.HttpPost(Url(), "json=", reply), kHttpTimeout);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(trace.lines.back(), "dwError = 28");
}

TEST_F(HttpClientTest, AbortFromAnotherThreadEndsAStuckTransfer) {
  Serve([](const Request&) {
    Response response;
    response.silent = true;
    return response;
  });
  HttpAbort abort;
  HttpContext context = Context(std::chrono::minutes(5));
  context.abort = &abort;
  CHttpClient client(kHttpUserAgent, context);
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
  EXPECT_EQ(client.HttpPost(Url(), "json=", reply), kHttpFailure) << "an aborted worker starts nothing new";
}

struct StreamCase {
  const char* name;
  bool endless;
  int bytePauseMs;
  HttpContext limits;
  int result;
  int code;  // in the trace line
};

// Bodies that never end, fast or slow: the deadline, the low-speed limit or the size cap ends
// each, whatever the time limit for silence says.
TEST_F(HttpClientTest, EndlessAndTricklingBodiesAreEnded) {
  HttpContext deadline;
  deadline.timeLimit = std::chrono::minutes(5);
  deadline.deadline = std::chrono::milliseconds(1500);
  HttpContext lowSpeed = deadline;
  lowSpeed.deadline = std::chrono::minutes(5);
  lowSpeed.lowSpeedTime = std::chrono::seconds(1);
  const StreamCase cases[] = {
      {"trickle past the deadline", true, 100, deadline, kHttpTimeout, 28},
      {"trickle under 100 bytes/s", true, 100, lowSpeed, kHttpTimeout, 28},
      {"endless text cut at its cap", true, 0, deadline, kHttpFailure, 23},
  };
  for (const StreamCase& c : cases) {
    trace.lines.clear();
    Serve([&c](const Request&) {
      Response response;
      response.body = std::string(1000, 'x');
      response.endless = c.endless;
      response.bytePause = std::chrono::milliseconds(c.bytePauseMs);
      return response;
    });
    HttpContext context = c.limits;
    context.trace = &trace;
    CHttpClient client(kHttpUserAgent, context);
    std::string reply;
    EXPECT_EQ(client.HttpPost(Url(), "json=", reply), c.result) << c.name;
    EXPECT_EQ(reply, "") << c.name;
    EXPECT_EQ(trace.lines, std::vector<std::string>{"dwError = " + std::to_string(c.code)}) << c.name;
  }
}

}  // namespace
}  // namespace t6::test
