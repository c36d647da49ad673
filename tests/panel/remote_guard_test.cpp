// t6remote against the panel on a private session bus and a virtual card: every request it
// refuses leaves the card as it was, and the program ends when it is told to or the panel goes.
#include <signal.h>

#include <string>
#include <vector>

#include "core/device/opcodes.h"
#include "panel/bus/card_bus_service.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/remote_process.h"
#include "panel/support/session_bus.h"

namespace t6::test {
namespace {

class RemoteGuardTest : public PanelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.Running());
    StartPanel();
    QString error;
    service = ServeCard(bus.Connect(QStringLiteral("panel")), error);
    ASSERT_TRUE(service) << error.toStdString();
    ASSERT_TRUE(WaitForRecords());
    ASSERT_TRUE(remote.Start()) << remote.process->ErrorText();
    setsBefore = Commands(opcode::kSetPara).size();
  }

  int Ask(const std::string& request) {
    return WhileServing([this, request] { return Exchange(remote.port, request); }).value_or(-1);
  }

  std::uint8_t MicOnCard() { return card->With([](sim::VirtualCard& c) { return c.Advanced().micVol; }); }
  bool CardUntouched() { return Commands(opcode::kSetPara).size() == setsBefore && MicOnCard() == 5; }

  PrivateSessionBus bus;
  std::unique_ptr<panel::bus::CardBusService> service;
  RemoteProcess remote;
  std::size_t setsBefore = 0;
};

struct Refused {
  const char* what;
  std::string (*request)(const RemoteProcess&);
  int status;
};

const Refused kRefused[] = {
    {"no token", [](const RemoteProcess& r) { return r.Request("POST", "/set", "micVol=0"); }, 403},
    {"no token, the page", [](const RemoteProcess& r) { return r.Request("GET", "/"); }, 403},
    {"a wrong token",
     [](const RemoteProcess& r) { return r.Request("POST", "/" + std::string(32, '0') + "/set", "micVol=0"); }, 403},
    {"the token one digit short",
     [](const RemoteProcess& r) { return r.Request("POST", "/" + r.token.substr(0, 31) + "/set", "micVol=0"); }, 403},
    {"a foreign Origin",
     [](const RemoteProcess& r) {
       return r.Request("POST", r.Page("/set"), "micVol=0", "Origin: http://192.0.2.7:" + std::to_string(r.port) + "\r\n");
     },
     403},
    {"a POST that names no Origin",
     [](const RemoteProcess& r) {
       return "POST " + r.Page("/action") + " HTTP/1.1\r\nHost: " + r.host + "\r\nContent-Length: 4\r\n\r\nmute";
     },
     403},
    {"a Host of another name (DNS rebinding)",
     [](const RemoteProcess& r) {
       return r.Request("POST", r.Page("/set"), "micVol=0",
                        "Host: rebound.example:" + std::to_string(r.port) + "\r\nOrigin: http://rebound.example:" +
                            std::to_string(r.port) + "\r\n");
     },
     421},
    {"a 1 MiB body", [](const RemoteProcess& r) { return r.Request("POST", r.Page("/set"), "micVol=0" + std::string(1 << 20, ' ')); }, 413},
    {"a field the page has no control for", [](const RemoteProcess& r) { return r.Request("POST", r.Page("/set"), "dondge_en=1"); }, 400},
    {"a quick action the page does not offer",
     [](const RemoteProcess& r) { return r.Request("POST", r.Page("/action"), "mic-volume-down"); }, 400},
};

TEST_F(RemoteGuardTest, EveryRefusedRequestLeavesTheCardAsItWas) {
  for (const Refused& row : kRefused) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Ask(row.request(remote)), row.status);
  }
  EXPECT_TRUE(CardUntouched());
  // The same request, right, reaches the card.
  EXPECT_EQ(Ask(remote.Request("POST", remote.Page("/set"), "micVol=0")), 204);
  EXPECT_EQ(MicOnCard(), 0);
}

// The page may run only its own script and style and talk only to its own address, and no other
// page is ever let in (no CORS), whether the answer is the page or a refusal.
TEST_F(RemoteGuardTest, EveryAnswerCarriesTheStrictHeadersAndNoCors) {
  const std::string kStrict[] = {
      "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self';",
      "X-Content-Type-Options: nosniff", "Referrer-Policy: no-referrer", "Cache-Control: no-store"};
  const std::string asked[] = {remote.Request("GET", remote.Page("/")), remote.Request("GET", "/nope/"),
                               remote.Request("POST", remote.Page("/set"), "micVol=0", "Origin: http://192.0.2.7\r\n")};
  for (const std::string& request : asked) {
    SCOPED_TRACE(request);
    const auto head = WhileServing([&] {
      const UniqueFd socket = ConnectLoopback(remote.port);
      return AnswerUpTo(socket, request, "\r\n\r\n");
    });
    ASSERT_TRUE(head);
    for (const std::string& header : kStrict) EXPECT_NE(head->find(header), std::string::npos) << *head;
    EXPECT_EQ(head->find("Access-Control-"), std::string::npos) << *head;
  }
}

TEST_F(RemoteGuardTest, TwentyWrongTokensShutTheAddressOutEvenWithTheRightOne) {
  for (int wrong = 1; wrong <= 20; ++wrong) {
    ASSERT_EQ(Ask(remote.Request("GET", "/" + std::string(32, 'f') + "/")), 403) << wrong;
  }
  EXPECT_EQ(Ask(remote.Request("POST", remote.Page("/set"), "micVol=0")), 429);
  EXPECT_EQ(Ask(remote.Request("GET", remote.Page("/"))), 429);
  EXPECT_TRUE(CardUntouched());
}

TEST_F(RemoteGuardTest, TheNinthEventStreamIsRefusedWhileEightRun) {
  const std::string events = remote.Request("GET", remote.Page("/events"));
  const auto opened = WhileServing([&] {
    std::vector<UniqueFd> streams;
    std::vector<int> statuses;
    for (int i = 0; i < 9; ++i) {
      streams.push_back(ConnectLoopback(remote.port));
      statuses.push_back(StatusOf(streams.back(), events));
    }
    return statuses;
  });
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, (std::vector<int>{200, 200, 200, 200, 200, 200, 200, 200, 503}));
  EXPECT_TRUE(CardUntouched());
}

TEST_F(RemoteGuardTest, EndsOnSigtermAndThePortCloses) {
  remote.process->Signal(SIGTERM);
  EXPECT_EQ(WhileServing([this] { return remote.process->WaitForExit(); }).value_or(std::nullopt), 0);
  EXPECT_FALSE(ConnectLoopback(remote.port).Valid());
}

TEST_F(RemoteGuardTest, EndsWhenThePanelLeavesTheBus) {
  service.reset();
  EXPECT_EQ(WhileServing([this] { return remote.process->WaitForExit(); }).value_or(std::nullopt), 0);
  EXPECT_TRUE(remote.process->ErrorText().find("the panel left the session bus") != std::string::npos)
      << remote.process->ErrorText();
}

// The program says why on standard error and ends with 1 when it cannot serve.
TEST_F(RemoteGuardTest, EndsWithOneWhenThePortIsTakenOrNoPanelIsThere) {
  ChildProcess taken(T6REMOTE_PATH, {"--address", "127.0.0.1", "--port", std::to_string(remote.port)});
  EXPECT_EQ(WhileServing([&] { return taken.WaitForExit(); }).value_or(std::nullopt), 1);
  EXPECT_NE(taken.ErrorText().find("t6remote: cannot listen on 127.0.0.1:" + std::to_string(remote.port)),
            std::string::npos)
      << taken.ErrorText();

  service.reset();
  ChildProcess alone(T6REMOTE_PATH, {"--address", "127.0.0.1"});
  EXPECT_EQ(alone.WaitForExit(), 1);
  EXPECT_EQ(alone.ErrorText(), "t6remote: the panel is not on the session bus\n");
}

}  // namespace
}  // namespace t6::test
