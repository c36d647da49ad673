#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <vector>

#include "core/base/unique_fd.h"
#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

using std::chrono::milliseconds;

// A name server that takes every query and never answers: the version checks' lookups go to it
// (over https), it accepts their connections and reads nothing back.
class SwallowingResolver {
 public:
  SwallowingResolver() {
    listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_.Get(), 16);
    ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }

  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/dns-query"; }

  // Lookups that reached it so far; their connections stay open, unanswered.
  std::size_t Queries() {
    for (int fd; (fd = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) held_.emplace_back(fd);
    return held_.size();
  }

 private:
  UniqueFd listener_;
  std::uint16_t port_ = 0;
  std::vector<UniqueFd> held_;
};

// The longest the window's thread went without running its event loop while it was watched.
class EventLoopWatch {
 public:
  EventLoopWatch() {
    beat_.setInterval(5);
    QObject::connect(&beat_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, sinceLast_.restart());
    });
    sinceLast_.start();
    beat_.start();
  }
  milliseconds Longest() const { return milliseconds(longest_); }

 private:
  QTimer beat_;
  QElapsedTimer sinceLast_;
  qint64 longest_ = 0;
};

class PanelNameLookupTest : public PanelTest {
 protected:
  // Both version checks of a window with its card are left hanging in their name lookups.
  void StartWithLookupsHanging() {
    serviceUrl = "http://versions.t6.test/admin/appios";
    dnsOverHttpsUrl = resolver.Url();
    skipPanelCheck = false;
    StartPanel();
    ASSERT_TRUE(WaitForRecords());
    ASSERT_TRUE(WaitUntil([this] { return resolver.Queries() >= 2; }));
    QTest::qWait(100);
  }

  // A lookup that is waited for takes tens of seconds; stopping a check that is still setting up
  // its TLS connection to the resolver takes what that setup takes, which on a loaded machine or
  // under the sanitizers is up to a few seconds. The limit tells the two apart on any machine.
  static constexpr milliseconds kResponsive{5000};
  SwallowingResolver resolver;
};

TEST_F(PanelNameLookupTest, RemovingTheCardDoesNotWaitForTheLookup) {
  StartWithLookupsHanging();
  const EventLoopWatch watch;
  QElapsedTimer took;
  took.start();
  card->Unplug();
  ASSERT_TRUE(WaitUntil([this] { return !dialog->Connected(); }));
  EXPECT_LT(milliseconds(took.elapsed()), kResponsive);
  EXPECT_LT(watch.Longest(), kResponsive);
}

TEST_F(PanelNameLookupTest, ClosingThePanelDoesNotWaitForTheLookup) {
  StartWithLookupsHanging();
  QElapsedTimer took;
  took.start();
  dialog->Stop();
  releaseCheck.reset();
  dialog.reset();
  panelCard.reset();
  EXPECT_LT(milliseconds(took.elapsed()), kResponsive);
}

}  // namespace
}  // namespace t6::test
