// The phone remote as the panel runs it: its dialog from the tray and window menus, the remote's
// program started and ended with the switch, the page at the address and in the QR code the
// dialog shows, and the choice kept across starts. Everything listens and is asked on 127.0.0.1.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

#include "core/base/unique_fd.h"
#include "panel/remote/remote_dialog.h"
#include "panel/remote/remote_switch.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/session_bus.h"
#include "support/scoped_environment.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

using panel::RemoteSwitch;

// The remote's program under test: the one built beside the panel, or the one T6PANEL_REMOTE names.
std::string RemoteProgram() {
  const char* given = ::getenv("T6PANEL_REMOTE");
  return given != nullptr && *given != '\0' ? given : T6REMOTE_PATH;
}

UniqueFd Connect(std::uint16_t port) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
  return socket;
}

bool Listens(std::uint16_t port) { return Connect(port).Valid(); }

// The status of a GET of `page`, as a phone's browser would send it; 0 when nothing answers.
int StatusOf(const QUrl& page) {
  const auto port = static_cast<std::uint16_t>(page.port());
  UniqueFd socket = Connect(port);
  if (!socket.Valid()) return 0;
  const std::string request = "GET " + page.path().toStdString() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                              std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  if (::send(socket.Get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return 0;
  std::string answer;
  char buffer[512];
  while (answer.find("\r\n") == std::string::npos) {
    pollfd entry{socket.Get(), POLLIN, 0};
    if (::poll(&entry, 1, kHangLimitMs) != 1) return 0;
    const ssize_t got = ::read(socket.Get(), buffer, sizeof buffer);
    if (got <= 0) return 0;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  // "HTTP/1.1 200 OK"
  return answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

// What a reader other than the panel's own code makes of the QR code: zbarimg's text, or none.
std::optional<std::string> ReadQrCode(const QPixmap& code, const std::string& folder) {
  const QString file = QString::fromStdString(folder + "/code.png");
  if (!code.save(file)) return std::nullopt;
  QProcess reader;
  reader.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
  if (!reader.waitForFinished(kHangLimitMs)) {
    reader.kill();
    reader.waitForFinished();
    return std::nullopt;
  }
  if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) return std::nullopt;
  return reader.readAllStandardOutput().trimmed().toStdString();
}

// The panel, its card served on a session bus of the test's own, and the remote's switch the
// program would hand its window, keeping its choice in the test's folder.
class RemoteTest : public PanelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.Running());
    ASSERT_FALSE(RemoteProgram().empty()) << "t6remote is not built; T6PANEL_REMOTE may name it";
    card = std::make_unique<SocketCard>(folder.Path() + "/card");
    remote = NewSwitch();
    PanelSetup setup = Settings(card->Address());
    setup.window.remote = remote.get();
    MakeWindow(std::move(setup));
    dialog->Start();
    dialog->show();
    QString error;
    service = ServeCard(bus.Connect(QStringLiteral("panel")), error);
    ASSERT_TRUE(service) << error.toStdString();
    ASSERT_TRUE(WaitForRecords());
  }
  // The window and its dialogs go before the switch they show.
  void TearDown() override {
    releaseCheck.reset();
    dialog.reset();
    remote.reset();
    service.reset();
  }

  std::unique_ptr<RemoteSwitch> NewSwitch() {
    return std::make_unique<RemoteSwitch>(panel::RemoteSettings{folder.Path() + "/VentraPanel.ini", &trace});
  }

  bool WaitForPage(const RemoteSwitch& which) {
    return WaitUntil([&which] { return which.State() != RemoteSwitch::Phase::kStarting; }) &&
           which.State() == RemoteSwitch::Phase::kListening;
  }

  panel::RemoteDialog* OpenDialog() { return dialog->findChild<panel::RemoteDialog*>(); }
  template <typename Widget>
  Widget* Part(const char* name) {
    panel::RemoteDialog* open = OpenDialog();
    return open == nullptr ? nullptr : open->findChild<Widget*>(QString::fromLatin1(name));
  }

  PrivateSessionBus bus;
  ScopedEnvironment environment{{{"T6PANEL_REMOTE", RemoteProgram()}, {"T6PANEL_REMOTE_ADDRESS", "127.0.0.1"}}};
  std::unique_ptr<panel::bus::CardBusService> service;
  std::unique_ptr<RemoteSwitch> remote;
};

QAction* Item(const QMenu& menu, const char* name) { return menu.findChild<QAction*>(QString::fromLatin1(name)); }

TEST_F(RemoteTest, BothMenusOpenTheOneDialogAndItsSwitchServesThePageItsCodeNames) {
  QString shownText;
  QTimer::singleShot(0, [&shownText] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    if (QAction* item = Item(*menu, "remote")) {
      shownText = item->text();
      item->trigger();
    }
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dialog->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(dialog.get(), &event);
  EXPECT_EQ(shownText, QStringLiteral("手机遥控…"));
  ASSERT_NE(OpenDialog(), nullptr);
  EXPECT_TRUE(OpenDialog()->isVisible());
  EXPECT_FALSE(Part<QCheckBox>("remoteSwitch")->isChecked()) << "never on by default";
  EXPECT_FALSE(Part<QLabel>("remoteCode")->isVisibleTo(OpenDialog()));

  dialog->close();
  ASSERT_NE(dialog->TrayIcon(), nullptr);
  Item(*dialog->TrayIcon()->contextMenu(), "remote")->trigger();
  EXPECT_EQ(dialog->findChildren<panel::RemoteDialog*>().size(), 1) << "the open one came forward";

  Part<QCheckBox>("remoteSwitch")->click();
  ASSERT_TRUE(WaitForPage(*remote)) << remote->Problem().toStdString();
  const QString shown = Part<QLabel>("remoteAddress")->text();
  EXPECT_EQ(shown, remote->Page());
  const QUrl page(shown);
  EXPECT_EQ(page.host(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(StatusOf(page), 200);
  EXPECT_TRUE(Part<QLabel>("remoteAddress")->textInteractionFlags() & Qt::TextSelectableByMouse);
  ASSERT_TRUE(Part<QLabel>("remoteCode")->isVisibleTo(OpenDialog()));
  EXPECT_EQ(ReadQrCode(Part<QLabel>("remoteCode")->pixmap(), folder.Path()), shown.toStdString());
}

TEST_F(RemoteTest, OffClosesThePortAndEachTurnOnHasANewToken) {
  remote->Turn(true);
  ASSERT_TRUE(WaitForPage(*remote)) << remote->Problem().toStdString();
  const QUrl first(remote->Page());
  ASSERT_TRUE(Listens(static_cast<std::uint16_t>(first.port())));

  remote->Turn(false);
  EXPECT_EQ(remote->State(), RemoteSwitch::Phase::kOff);
  EXPECT_TRUE(remote->Page().isEmpty());
  EXPECT_TRUE(WaitUntil([&first] { return !Listens(static_cast<std::uint16_t>(first.port())); }));

  remote->Turn(true);
  ASSERT_TRUE(WaitForPage(*remote)) << remote->Problem().toStdString();
  const QUrl second(remote->Page());
  EXPECT_NE(second.path(), first.path());
  EXPECT_EQ(StatusOf(second), 200);
  QUrl oldTokenNewPort = first;
  oldTokenNewPort.setPort(second.port());
  EXPECT_EQ(StatusOf(oldTokenNewPort), 403);
}

// The program ends with the panel, and the next panel starts it again by itself, dialog or not.
TEST_F(RemoteTest, TheChoiceOutlivesThePanelAndTheRunDoesNot) {
  auto first = NewSwitch();
  first->Turn(true);
  ASSERT_TRUE(WaitForPage(*first)) << first->Problem().toStdString();
  const auto port = static_cast<std::uint16_t>(QUrl(first->Page()).port());
  first.reset();
  EXPECT_FALSE(Listens(port));

  auto second = NewSwitch();
  second->Restore();
  EXPECT_TRUE(second->On());
  ASSERT_TRUE(WaitForPage(*second)) << second->Problem().toStdString();
  EXPECT_EQ(StatusOf(QUrl(second->Page())), 200);
  second->Turn(false);

  auto third = NewSwitch();
  third->Restore();
  EXPECT_FALSE(third->On());
  EXPECT_EQ(third->State(), RemoteSwitch::Phase::kOff);
}

// What goes wrong is said in the dialog, with nothing to scan, and the window goes on.
struct FailureCase {
  const char* name;
  const char* program;     // empty: the real one
  const char* busAddress;  // empty: the test's
  const char* said;
};

class RemoteFailureTest : public RemoteTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RemoteFailureTest, TheDialogSaysWhyAndOffersNothingToScan) {
  const FailureCase& failure = GetParam();
  const ScopedEnvironment program({{"T6PANEL_REMOTE", *failure.program ? failure.program : RemoteProgram()},
                                   {"DBUS_SESSION_BUS_ADDRESS", *failure.busAddress ? failure.busAddress : bus.Address()}});
  dialog->close();
  Item(*dialog->TrayIcon()->contextMenu(), "remote")->trigger();
  ASSERT_NE(OpenDialog(), nullptr);
  Part<QCheckBox>("remoteSwitch")->click();

  ASSERT_TRUE(WaitUntil([this] { return remote->State() == RemoteSwitch::Phase::kFailed; }));
  const QString status = Part<QLabel>("remoteStatus")->text();
  EXPECT_TRUE(status.contains(QString::fromUtf8(failure.said))) << status.toStdString();
  EXPECT_FALSE(Part<QLabel>("remoteCode")->isVisibleTo(OpenDialog()));
  EXPECT_FALSE(Part<QLabel>("remoteAddress")->isVisibleTo(OpenDialog()));
  EXPECT_TRUE(Part<QCheckBox>("remoteSwitch")->isChecked()) << "the user's choice stands";
  EXPECT_TRUE(Button("mode.0")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RemoteFailureTest,
    ::testing::Values(FailureCase{"ProgramMissing", "/nonexistent/t6remote", "", "找不到手机遥控程序 /nonexistent/t6remote。"},
                      FailureCase{"NoSessionBus", "", "unix:path=/nonexistent/bus", "手机遥控无法开始监听。"},
                      FailureCase{"AnswerNotUnderstood", "/bin/echo", "", "手机遥控程序的回答无法理解：--address 127.0.0.1"}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

// The children of `pid`, as the kernel lists them.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile list(tasks.filePath(task) + QStringLiteral("/children"));
    if (!list.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& child : list.readAll().split(' ')) {
      if (!child.trimmed().isEmpty()) children.push_back(child.trimmed().toInt());
    }
  }
  return children;
}

// Gone, or a zombie that nobody has reaped yet.
bool Ended(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  // "PID (NAME) STATE ...": the name may hold blanks and parentheses.
  const qsizetype close = line.lastIndexOf(')');
  return close < 0 || line.mid(close + 2, 1) == "Z";
}

// The program left on by the user starts its remote by itself, and a panel that dies takes it along.
TEST(RemoteProgram, APanelLeftOnStartsItsRemoteAndItDiesWithThePanel) {
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.Running());
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0700);
  SocketCard card(folder.Path() + "/card");
  ASSERT_TRUE(WriteIniValue(folder.Path() + "/VentraPanel.ini", "Setting", "remote", "on"));
  const ScopedEnvironment variables({{"XDG_RUNTIME_DIR", folder.Path()},
                                     {"XDG_CONFIG_HOME", folder.Path()},
                                     {"XDG_STATE_HOME", folder.Path() + "/state"},
                                     {"QT_QPA_PLATFORM", "offscreen"},
                                     {"T6_VERSION_SERVICE_URL", "http://127.0.0.1:1/admin/appios"},
                                     {"T6PANEL_REMOTE", RemoteProgram()},
                                     {"T6PANEL_REMOTE_ADDRESS", "127.0.0.1"}});
  ChildProcess panel(T6PANEL_PATH, {"--device", card.Address()});
  ASSERT_TRUE(panel.WaitForOutput("remote: listening\n")) << panel.OutputSoFar();
  const std::vector<pid_t> children = ChildrenOf(panel.Pid());
  ASSERT_EQ(children.size(), 1u);

  panel.Signal(SIGKILL);
  panel.WaitForExit();
  EXPECT_TRUE(WaitUntil([&children] { return Ended(children[0]); }));
}

}  // namespace
}  // namespace t6::test
