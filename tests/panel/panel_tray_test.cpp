#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSystemTrayIcon>

#include <cstdlib>
#include <memory>

#include "panel/desktop/hidden_start.h"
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
  QObject::connect(dialog.get(), &panel::Ct6panelDlg::finished, [&finished] { finished = true; });
  dialog->close();
  EXPECT_TRUE(finished);
}

// As at login: no window, only the item; activating it brings the window as usual.
TEST_F(PanelTrayTest, AHiddenStartShowsOnlyTheItem) {
  MakeWindow(Settings(card->Address()));
  dialog->OnInitDialog();
  panel::ShowAtStart(*dialog, true, QSystemTrayIcon::isSystemTrayAvailable(), trace);

  ASSERT_TRUE(WaitUntil([this] { return !host->Items().empty(); }));
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_NE(dialog->TrayIcon(), nullptr);
  EXPECT_TRUE(dialog->TrayIcon()->isVisible());
  EXPECT_EQ(trace.Count("no tray on the desktop: the window is shown although --hidden was given"), 0);
}

}  // namespace
}  // namespace t6::test
