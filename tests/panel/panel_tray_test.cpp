#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSystemTrayIcon>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "panel/app/hidden_start.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/status_notifier_watcher.h"

namespace t6::test {
namespace {

// The window on a desktop whose tray is a StatusNotifier host, as KDE Plasma's or GNOME's with the
// AppIndicator extension.
class PanelTrayTest : public PanelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host->Ready());
    // Qt itself finds the host through the stand-in, and its item is what the tests talk to.
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    StartPanel();
  }

  void HideBehindTheItem() {
    dialog->close();
    ASSERT_FALSE(dialog->isVisible());
    ASSERT_TRUE(WaitUntil([this] { return !host->Items().empty(); }));
  }

  std::unique_ptr<StatusNotifierWatcherStandIn> host =
      std::make_unique<StatusNotifierWatcherStandIn>(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
};

TEST_F(PanelTrayTest, ActivatingTheItemRestoresTheHiddenWindow) {
  HideBehindTheItem();
  QDBusMessage activate =
      QDBusMessage::createMethodCall(QString::fromStdString(host->Items().front()), QStringLiteral("/StatusNotifierItem"),
                                     QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
  activate.setArguments({0, 0});
  // Not waited for here: the item answers on this very thread.
  QDBusConnection::sessionBus().asyncCall(activate);

  ASSERT_TRUE(WaitUntil([this] { return dialog->isVisible(); }));
  EXPECT_FALSE(dialog->TrayIcon()->isVisible());
}

TEST_F(PanelTrayTest, TheTrayHostGoingAwayShowsTheHiddenWindowAndClosingThenEnds) {
  HideBehindTheItem();
  host->Leave();

  ASSERT_TRUE(WaitUntil([this] { return dialog->isVisible(); }));
  bool finished = false;
  QObject::connect(dialog.get(), &panel::PanelWindow::finished, [&finished] { finished = true; });
  dialog->close();
  EXPECT_TRUE(finished);
}

// The item's tooltip title as the tray host reads it, on a connection of its own; blocks.
std::optional<std::string> ToolTipTitle(const std::string& address, const std::string& item) {
  ServedBus host(address);
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int result = sd_bus_get_property(host.Get(), item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                   "ToolTip", &error, &reply, "(sa(iiay)ss)");
  sd_bus_error_free(&error);
  const char* title = nullptr;
  if (result >= 0) result = sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss");
  if (result >= 0) result = sd_bus_message_skip(reply, "sa(iiay)");
  if (result >= 0) result = sd_bus_message_read(reply, "s", &title);
  std::optional<std::string> text = result >= 0 && title ? std::optional<std::string>(title) : std::nullopt;
  sd_bus_message_unref(reply);
  return text;
}

TEST_F(PanelTrayTest, TheTrayHostSeesTheBatteryInTheItemsToolTip) {
  dialog.reset();
  sim::CardConfig config;
  config.batteryInterval = std::chrono::milliseconds(30);
  config.batteryRaw = 385;
  card = std::make_unique<SocketCard>(folder.Path() + "/battery-card", std::move(config));
  MakeWindow(Settings(card->Address()));
  dialog->Start();
  dialog->show();
  HideBehindTheItem();
  ASSERT_TRUE(WaitUntil([this] { return State().batteryReports > 0; }));

  // Asked from another thread: the item answers on this one, which waits meanwhile.
  auto title = std::async(std::launch::async, ToolTipTitle, std::string(std::getenv("DBUS_SESSION_BUS_ADDRESS")),
                          host->Items().back());
  ASSERT_TRUE(WaitUntil([&title] { return title.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  // The panel's name, not the program file's.
  EXPECT_EQ(title.get(), "Ventra面板\n3.85 V");
}

// As at login: no window, only the item; activating it brings the window as usual.
TEST_F(PanelTrayTest, AHiddenStartShowsOnlyTheItem) {
  MakeWindow(Settings(card->Address()));
  dialog->Start();
  panel::ShowAtStart(*dialog, true, QSystemTrayIcon::isSystemTrayAvailable(), trace);

  ASSERT_TRUE(WaitUntil([this] { return !host->Items().empty(); }));
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_NE(dialog->TrayIcon(), nullptr);
  EXPECT_TRUE(dialog->TrayIcon()->isVisible());
  EXPECT_EQ(trace.Count("no tray on the desktop: the window is shown although --hidden was given"), 0);
}

}  // namespace
}  // namespace t6::test
