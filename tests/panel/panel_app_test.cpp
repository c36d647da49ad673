#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include "panel/bus/card_bus_names.h"
#include "panel/support/notifications_standin.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/session_bus.h"
#include "support/hid_card_socket.h"
#include "support/scoped_environment.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

using Environment = ScopedEnvironment::Changes;

// The program with a runtime and a settings folder of its own, no card, no version service and
// no session bus, unless `changes` (none: unset) say otherwise.
class PanelProgram {
 public:
  explicit PanelProgram(const std::string& folder, std::vector<std::string> arguments = {}, const Environment& changes = {}) {
    Environment environment{{"XDG_RUNTIME_DIR", folder},
                            {"XDG_CONFIG_HOME", folder},
                            {"QT_QPA_PLATFORM", "offscreen"},
                            {"T6_VERSION_SERVICE_URL", "http://127.0.0.1:1/admin/appios"},
                            {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    environment.insert(environment.end(), changes.begin(), changes.end());
    arguments.insert(arguments.begin(), {"--device", "unix:" + folder + "/no-card"});
    // The child has its own copy; the tests in this process keep theirs.
    const ScopedEnvironment forTheChild(environment);
    process = std::make_unique<ChildProcess>(T6PANEL_PATH, arguments);
  }
  std::unique_ptr<ChildProcess> process;
};

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < kHangLimitMs / 10; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string InstanceSocket(const std::string& folder) {
  return folder + "/t6panel-" + std::to_string(::getuid()) + ".instance";
}

TEST(PanelProgram, ASecondStartHandsOverToTheFirstAndEnds) {
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0700);
  PanelProgram first(folder.Path());
  ASSERT_TRUE(WaitForFile(InstanceSocket(folder.Path())));

  PanelProgram second(folder.Path());
  EXPECT_EQ(second.process->WaitForExit(), 0);
  EXPECT_EQ(second.process->ErrorText(), "t6panel: the panel is already running; its window was raised\n");

  // Asked for another card, the start says which one the running panel holds.
  PanelProgram another(folder.Path(), {"--device", "unix:/elsewhere"});
  EXPECT_EQ(another.process->WaitForExit(), 0);
  EXPECT_EQ(another.process->ErrorText(), "t6panel: the panel is already running; its window was raised\n"
                                          "t6panel: the running panel holds the card at unix:" + folder.Path() +
                                              "/no-card, not unix:/elsewhere; end it to use another card\n");

  // A hidden start, as at login, leaves the running panel's window as it is.
  PanelProgram hidden(folder.Path(), {"--hidden"});
  EXPECT_EQ(hidden.process->WaitForExit(), 0);
  EXPECT_EQ(hidden.process->ErrorText(), "t6panel: the panel is already running; left as it is (--hidden)\n");

  // Another user's, or another session's, runtime folder is another panel.
  TempFolder other;
  ::chmod(other.Path().c_str(), 0700);
  PanelProgram third(other.Path());
  EXPECT_TRUE(WaitForFile(InstanceSocket(other.Path())));
}

// Started together, one takes the instance lock and stays; the other hands over and ends, even
// when it comes before the first listens.
TEST(PanelProgram, TwoStartsInTheSameInstantLeaveOnePanel) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    TempFolder folder;
    ::chmod(folder.Path().c_str(), 0700);
    PanelProgram first(folder.Path());
    PanelProgram second(folder.Path());
    std::optional<int> firstEnd;
    std::optional<int> secondEnd;
    ASSERT_TRUE(WaitUntil([&] {
      firstEnd = first.process->ExitStatusNow();
      secondEnd = second.process->ExitStatusNow();
      return firstEnd || secondEnd;
    }));
    ASSERT_NE(firstEnd.has_value(), secondEnd.has_value());
    EXPECT_EQ(firstEnd ? *firstEnd : *secondEnd, 0);
    ASSERT_TRUE(WaitForFile(InstanceSocket(folder.Path())));
    EXPECT_FALSE((firstEnd ? second : first).process->ExitStatusNow());
  }
}

// The program holding a virtual card, on a session bus of the test's own.
struct ServedProgram {
  ServedProgram() { ::chmod(folder.Path().c_str(), 0700); }
  PrivateSessionBus bus;
  TempFolder folder;
  SocketCard card{folder.Path() + "/card"};
  PanelProgram panel{folder.Path(), {"--device", card.Address()}, {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()}}};
};

TEST(PanelProgram, ServesTheCardOnTheSessionBus) {
  ServedProgram program;
  ASSERT_TRUE(program.bus.Running());
  QDBusConnection client = program.bus.Connect(QStringLiteral("client"));
  ASSERT_TRUE(WaitUntil([&client] { return client.interface()->isServiceRegistered(panel::bus::kServiceName).value(); }));
  QDBusMessage get = QDBusMessage::createMethodCall(panel::bus::kServiceName, panel::bus::kObjectPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get.setArguments({panel::bus::kInterfaceName, QStringLiteral("Connected")});
  EXPECT_TRUE(WaitUntil([&client, &get] { return client.call(get).arguments().value(0).value<QDBusVariant>().variant().toBool(); }));
}

TEST(PanelProgram, RunsWithoutASessionBus) {
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0700);
  SocketCard card(folder.Path() + "/card");
  PanelProgram panel(folder.Path(), {"--device", card.Address()});
  ASSERT_TRUE(WaitUntil([&card] { return CardAskedForSettings(card); }));

  panel.process->Signal(SIGKILL);
  panel.process->WaitForExit();
  const std::string output = panel.process->Output();
  EXPECT_NE(output.find("no session bus"), std::string::npos) << output;
  EXPECT_NE(output.find("; the card is not served on the bus\n"), std::string::npos) << output;
}

// A fontconfig setup whose only fonts are `fonts`, and a cache of its own.
std::string FontSetup(const std::string& folder, const std::vector<std::string>& fonts) {
  std::filesystem::create_directories(folder + "/fonts");
  for (const std::string& font : fonts) {
    std::filesystem::create_symlink(font, folder + "/fonts/" + std::filesystem::path(font).filename().string());
  }
  const std::string file = folder + "/fonts.conf";
  std::ofstream(file) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" << folder
                      << "/fonts</dir><cachedir>" << folder << "/font-cache</cachedir></fontconfig>\n";
  return file;
}

// Under a C locale the window speaks Chinese: a machine without a font for it is told, once, what
// to install.
TEST(PanelProgram, SaysOnceWhenNoFontHasChineseCharacters) {
  constexpr char kLatin[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  constexpr char kChinese[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  constexpr char kWarning[] = "t6panel: no font with Chinese characters is installed, so the window's texts show as "
                              "boxes; install fonts-wqy-microhei or fonts-noto-cjk";
  ASSERT_TRUE(std::filesystem::exists(kLatin) && std::filesystem::exists(kChinese));
  const struct {
    std::vector<std::string> fonts;
    int warnings;
  } cases[] = {{{kLatin}, 1}, {{kLatin, kChinese}, 0}};
  for (const auto& [fonts, warnings] : cases) {
    SCOPED_TRACE(fonts.size());
    TempFolder folder;
    ::chmod(folder.Path().c_str(), 0700);
    PanelProgram panel(folder.Path(), {},
                       {{"FONTCONFIG_FILE", FontSetup(folder.Path(), fonts)}, {"LANGUAGE", std::nullopt},
                        {"LC_ALL", "C"}, {"LC_MESSAGES", std::nullopt}, {"LANG", "C"}});
    // The window is made, and so the fonts looked at, before the panel listens for a second start.
    ASSERT_TRUE(WaitForFile(InstanceSocket(folder.Path())));
    panel.process->Signal(SIGTERM);
    panel.process->WaitForExit();
    EXPECT_EQ(panel.process->LinesHolding(kWarning), warnings) << panel.process->ErrorText();
  }
}

// The program as the desktop meets it: the virtual card program's battery flaps between low and
// charged as fast as the card reports, and the desktop hears of it once.
TEST(PanelProgram, TellsTheDesktopOfALowBatteryOnce) {
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.Running());
  NotificationsStandIn desktop(bus.Address());
  ASSERT_TRUE(desktop.Ready());
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0700);
  const std::string socket = folder.Path() + "/card";
  std::string steps = "385";
  for (int i = 0; i < 50; ++i) steps += ",350,385";
  SimProcess sim({"--socket", socket, "--battery-interval-ms", "1", "--battery-steps", steps});
  ASSERT_TRUE(sim.WaitForLine("listening on"));
  PanelProgram panel(folder.Path(), {"--device", "unix:" + socket}, {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()}});

  ASSERT_TRUE(WaitUntil([&desktop] { return !desktop.Notices().empty(); }));
  // The hundred reports after it are over in a tenth of a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto notices = desktop.Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].appName, "t6panel");
  EXPECT_NE(notices[0].body.find("3.50 V"), std::string::npos) << notices[0].body;
}

// Resident memory of a process, in MiB; 0 once it has gone.
long ResidentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6)) / 1024;
  }
  return 0;
}

// A hostile card: once the link is up it reads nothing more and sends battery reports, now 3.85 V
// now 3.50 V, as fast as the host takes them. The panel and t6ctl watch each hold such a card:
// both stay within bounds, and the panel answers on the bus throughout.
TEST(PanelProgram, AFloodingCardIsHeldWithinBounds) {
  ServedProgram program;
  ASSERT_TRUE(program.bus.Running());
  SocketCard& panelCard = program.card;
  PanelProgram& panel = program.panel;
  PrivateSessionBus& bus = program.bus;
  SocketCard watchCard(program.folder.Path() + "/watched");
  ChildProcess watch(T6CTL_PATH, {"--device", watchCard.Address(), "watch"});
  ASSERT_TRUE(WaitUntil([&] { return CardAskedForSettings(panelCard) && CardAskedForSettings(watchCard); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Growth is what a flood could cause.
  const long panelBefore = ResidentMiB(panel.process->Pid());
  const long watchBefore = ResidentMiB(watch.Pid());

  const auto flood = [high = false](sim::VirtualCard& card) mutable {
    high = !high;
    card.SendBatteryReport(high ? 385 : 350);
    return card.TakeInputReport();
  };
  panelCard.Flood(flood);
  watchCard.Flood(flood);
  QDBusConnection client = bus.Connect(QStringLiteral("client"));
  QDBusMessage get = QDBusMessage::createMethodCall(panel::bus::kServiceName, panel::bus::kObjectPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get.setArguments({panel::bus::kInterfaceName, QStringLiteral("Connected")});
  long panelMost = 0;
  long watchMost = 0;
  int answered = 0;
  for (int round = 0; round < 16; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    panelMost = std::max(panelMost, ResidentMiB(panel.process->Pid()));
    watchMost = std::max(watchMost, ResidentMiB(watch.Pid()));
    const QDBusMessage reply = client.call(get, QDBus::Block, 5000);
    if (reply.arguments().value(0).value<QDBusVariant>().variant().toBool()) ++answered;
  }
  const std::size_t sent = panelCard.Flooded() + watchCard.Flooded();
  panelCard.Calm();
  watchCard.Calm();

  EXPECT_GT(sent, 20000u);
#ifndef T6_SANITIZED_BUILD  // a sanitizer keeps freed memory in quarantine: resident memory says nothing
  EXPECT_LT(panelMost - panelBefore, 150) << "MiB, from " << panelBefore;
  EXPECT_LT(watchMost - watchBefore, 150) << "MiB, from " << watchBefore;
#endif
  EXPECT_EQ(answered, 16);
  ASSERT_FALSE(watch.ExitStatusNow()) << watch.ErrorText();
  // The link lives on: what the flood carried is read.
  EXPECT_TRUE(watch.WaitForOutput("battery=")) << watch.Output();
  std::cout << "flood: " << sent << " reports in 8 s; resident: panel " << panelBefore << " MiB before, "
            << panelMost << " MiB at most; watch " << watchBefore << " MiB before, " << watchMost << " MiB at most\n";
}

// A write of 30 MB (the test bus carries at most 32 MB in one message) is refused by its size
// alone, and the panel hands the memory of the call back.
TEST(PanelProgram, AHugeFlashIsRefusedAndItsMemoryGivenBack) {
  ServedProgram program;
  ASSERT_TRUE(program.bus.Running());
  ASSERT_TRUE(WaitUntil([&program] { return CardAskedForSettings(program.card); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = ResidentMiB(program.panel.process->Pid());

  QDBusConnection client = program.bus.Connect(QStringLiteral("client"));
  QDBusMessage flash = QDBusMessage::createMethodCall(panel::bus::kServiceName, panel::bus::kObjectPath,
                                                      panel::bus::kInterfaceName, QStringLiteral("Flash"));
  flash.setArguments({QByteArray(30 << 20, '\x5a')});
  const QDBusMessage reply = client.call(flash, QDBus::Block, 20000);
  EXPECT_EQ(reply.errorName(), panel::bus::kErrorInvalidValue);
  EXPECT_EQ(reply.errorMessage().toStdString(), "the image is 31457280 bytes: it must be 1..98304");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long after = ResidentMiB(program.panel.process->Pid());
#ifndef T6_SANITIZED_BUILD  // AddressSanitizer keeps freed memory in quarantine
  EXPECT_LT(after, before + 20) << "MiB: " << before << " before the call";
#endif
  std::cout << "a refused 30 MB write: resident " << before << " MiB before, " << after << " MiB after\n";
}

// Qt's own arguments are Qt's; ours are read from what it leaves. Help and the version come
// before any window.
TEST(PanelProgram, TakesQtsStandardArgumentsAndAnswersHelpAndVersion) {
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0700);
  PanelProgram styled(folder.Path(), {"-style", "Fusion", "-reverse"});
  ASSERT_TRUE(WaitForFile(InstanceSocket(folder.Path()))) << styled.process->Output();

  TempFolder other;
  PanelProgram version(other.Path(), {"--version"}, {{"QT_QPA_PLATFORM", "no-such-platform"}});
  EXPECT_EQ(version.process->WaitForExit(), 0);
  EXPECT_EQ(version.process->Output(), "t6panel " T6_PROGRAM_VERSION "\n");
  PanelProgram help(other.Path(), {"--help"}, {{"QT_QPA_PLATFORM", "no-such-platform"}});
  EXPECT_EQ(help.process->WaitForExit(), 0);
  const std::string usage = help.process->Output();
  EXPECT_TRUE(usage.starts_with("usage: t6panel")) << usage;
  EXPECT_NE(usage.find("-style NAME"), std::string::npos);
  EXPECT_NE(usage.find("--hidden"), std::string::npos);
}

// A desktop without a tray: --hidden is taken, and the window shows all the same.
TEST(PanelProgram, TakesHiddenAndShowsTheWindowWithoutATray) {
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0700);
  PanelProgram panel(folder.Path(), {"--hidden"});
  EXPECT_TRUE(panel.process->WaitForOutput("no tray on the desktop: the window is shown although --hidden was given\n"))
      << panel.process->Output();
}

TEST(PanelProgram, RefusesBadArguments) {
  TempFolder folder;
  PanelProgram bad(folder.Path(), {"--colour", "red"});
  EXPECT_EQ(bad.process->WaitForExit(), 2);
  PanelProgram badAddress(folder.Path(), {"--device", "tcp:1.2.3.4"});
  EXPECT_EQ(badAddress.process->WaitForExit(), 2);
}

}  // namespace
}  // namespace t6::test
