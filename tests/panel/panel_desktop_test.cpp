#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/desktop/autostart_entry.h"
#include "panel/desktop/battery_notifier.h"
#include "panel/app/hidden_start.h"
#include "panel/support/message_box_answer.h"
#include "panel/support/notifications_standin.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/session_bus.h"
#include "support/scoped_environment.h"

namespace t6::test {
namespace {

using std::chrono_literals::operator""ms;

// Only this prefix is matched, so the reason the bus gives after the colon may vary without
// breaking the count.
constexpr const char* kNoServiceLine = "no desktop notification service, the low battery is not told: ";

// A card whose battery takes these voltages, in hundredths of a volt, one report every 30 ms; the
// last one stays.
sim::CardConfig BatteryGoing(std::vector<std::uint16_t> steps) {
  sim::CardConfig config;
  config.batteryInterval = 30ms;
  config.batterySteps = std::move(steps);
  return config;
}

// Reads the whole file in binary so an autostart entry is compared byte for byte; a missing file
// gives an empty string.
std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Any QMessageBox child means the user was interrupted, which the battery and autostart paths must
// not do unless writing fails.
bool MessageBoxShown(const QWidget& window) { return !window.findChildren<QMessageBox*>().empty(); }

// The window with the desktop's notifier beside it, as the program has them, on a bus of the
// test's own.
class PanelLowBatteryNoticeTest : public PanelTest {
 protected:
  // The notifier needs the window's card, so it is built after MakeWindow, and it is in place
  // before Start so the first battery reports reach it.
  void StartWithNotifier(sim::CardConfig config) {
    ASSERT_TRUE(bus.Running());
    card = std::make_unique<SocketCard>(folder.Path() + "/card", std::move(config));
    MakeWindow(Settings(card->Address()));
    notifier = std::make_unique<panel::BatteryNotifier>(*panelCard, bus.Connect(QStringLiteral("panel")), trace);
    dialog->Start();
    dialog->show();
  }

  // Counts matching lines in the whole trace, so a second notice attempt without a service would
  // show up as 2.
  int NoServiceLines() {
    const std::vector<std::string> lines = trace.Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [](const std::string& line) { return line.starts_with(kNoServiceLine); }));
  }

  PrivateSessionBus bus;
  std::unique_ptr<panel::BatteryNotifier> notifier;
};

TEST_F(PanelLowBatteryNoticeTest, ALowBatteryIsToldOnceUntilTheCardIsChargedBackUp) {
  NotificationsStandIn desktop(bus.Address());
  ASSERT_TRUE(desktop.Ready());
  StartWithNotifier(BatteryGoing({385, 355, 358, 375, 355}));

  // Low twice within ten minutes: told once.
  ASSERT_TRUE(WaitUntil([&] { return State().batteryReports >= 8 && !desktop.Notices().empty(); }));
  QTest::qWait(100);
  const std::vector<NotificationsStandIn::Notice> notices = desktop.Notices();
  ASSERT_EQ(notices.size(), 1u);
  // Every notice must carry the panel's name and icon, the low voltage in its body, no actions and
  // the notifier's own timeout.
  for (const NotificationsStandIn::Notice& notice : notices) {
    EXPECT_EQ(notice.appName, QCoreApplication::applicationName().toStdString());
    EXPECT_EQ(notice.appIcon, kPanelAppId);
    EXPECT_FALSE(notice.summary.empty());
    EXPECT_NE(notice.body.find("3.55 V"), std::string::npos) << notice.body;
    EXPECT_TRUE(notice.actions.empty());
    EXPECT_EQ(notice.expireTimeout, panel::BatteryNotifier::kShownMs);
  }
  // A replaces id of 0 asks the notification service for a new notice rather than replacing an
  // earlier one.
  EXPECT_EQ(notices[0].replacesId, 0u);
  EXPECT_EQ(NoServiceLines(), 0);
  EXPECT_FALSE(MessageBoxShown(*dialog));
}

TEST_F(PanelLowBatteryNoticeTest, WithoutANotificationServiceOneTraceLineAndNothingElse) {
  StartWithNotifier(BatteryGoing({385, 355, 375, 355}));

  ASSERT_TRUE(WaitUntil([&] { return State().batteryReports >= 6 && NoServiceLines() > 0; }));
  QTest::qWait(100);
  EXPECT_EQ(NoServiceLines(), 1);
  EXPECT_FALSE(MessageBoxShown(*dialog));
  EXPECT_TRUE(dialog->isVisible());
}

// What the tray showed after each battery report: its tooltip and whether the icon was marked.
struct TrayLook {
  QString toolTip;
  bool marked;
  bool operator==(const TrayLook&) const = default;
};

// Lets googletest print a TrayLook in failure messages, for example "Ventra面板\n3.55 V" marked.
void PrintTo(const TrayLook& look, std::ostream* out) {
  *out << '"' << look.toolTip.toStdString() << '"' << (look.marked ? " marked" : "");
}

TEST_F(PanelTest, TheTrayIconTellsTheBatteryAndMarksItLowUntilCharged) {
  StartPanel(BatteryGoing({385, 355, 358, 365, 375, 355}));
  // The window is closed so the tray alone shows the battery.
  dialog->close();
  QSystemTrayIcon* tray = dialog->TrayIcon();
  ASSERT_NE(tray, nullptr);
  const QString name = QString::fromUtf8("Ventra面板");
  // The tray icon counts as marked when its 64-pixel image differs from the window's plain icon.
  const auto look = [&] {
    const QImage plain = dialog->windowIcon().pixmap(64, 64).toImage();
    return TrayLook{tray->toolTip(), tray->icon().pixmap(64, 64).toImage() != plain};
  };
  EXPECT_EQ(look(), (TrayLook{name, false}));
  std::vector<TrayLook> looks;
  // A look is taken on each change that carries a battery report, so one entry per voltage step.
  QObject::connect(panelCard.get(), &panel::PanelCard::changed, dialog.get(),
                   [&](const CardState&, const CardChanges& changes) {
                     if (changes.Has(CardChanges::kBattery)) looks.push_back(look());
                   });

  ASSERT_TRUE(WaitUntil([&] { return looks.size() >= 6; }));
  // The last voltage keeps being reported, so only the first six looks are compared.
  looks.resize(6);
  // The mark goes on at 3.55 V, stays at 3.58 and 3.65, goes off at 3.75, and comes back at the
  // next 3.55.
  const std::vector<TrayLook> expected{
      {name + "\n3.85 V", false}, {name + "\n3.55 V", true},  {name + "\n3.58 V", true},
      {name + "\n3.65 V", true},  {name + "\n3.75 V", false}, {name + "\n3.55 V", true},
  };
  EXPECT_EQ(looks, expected);

  // No card, no battery.
  card->Unplug();
  ASSERT_TRUE(WaitUntil([this] { return !dialog->Connected(); }));
  EXPECT_EQ(look(), (TrayLook{name, false}));
}

// The user's folders in a folder of the test's own, with no desktop entry installed.
class PanelStartAtLoginTest : public PanelTest {
 protected:
  // The environment member is built before SetUp runs, so the panel started here already sees the
  // test's XDG folders.
  void SetUp() override {
    StartPanel();
    dialog->close();
    ASSERT_NE(dialog->TrayIcon(), nullptr);
    menu = dialog->TrayIcon()->contextMenu();
    ASSERT_NE(menu, nullptr);
    item = menu->findChild<QAction*>(QStringLiteral("startAtLogin"));
    ASSERT_NE(item, nullptr);
  }

  ScopedEnvironment environment{{{"XDG_CONFIG_HOME", folder.Path() + "/config"},
                                 {"XDG_DATA_HOME", folder.Path() + "/data"},
                                 {"XDG_DATA_DIRS", folder.Path() + "/system-data"}}};
  // The entry lives in the autostart folder under XDG_CONFIG_HOME.
  const std::string path = folder.Path() + "/config/autostart/io.github.oroval_ventra.t6panel.desktop";
  QMenu* menu = nullptr;
  QAction* item = nullptr;
};

TEST_F(PanelStartAtLoginTest, TheTrayItemWritesAndRemovesTheEntryAndFollowsTheFile) {
  const QList<QAction*> actions = menu->actions();
  const auto at = [&actions](const char* name) {
    return std::find_if(actions.begin(), actions.end(), [name](QAction* a) { return a->objectName() == QLatin1String(name); });
  };
  // Start at login must come before Close in the tray menu.
  EXPECT_LT(at("startAtLogin"), at("trayClose"));
  EXPECT_TRUE(item->isCheckable());
  EXPECT_FALSE(item->isChecked());

  item->trigger();
  const std::string written = Read(path);
  EXPECT_EQ(written, HiddenStartEntry(kBuiltInDesktopEntry));
  EXPECT_NE(written.find("\nExec=t6panel --hidden\n"), std::string::npos) << written;
  EXPECT_TRUE(item->isChecked());

  // Removed and put back behind the panel's back, as the desktop's own settings may.
  std::filesystem::remove(path);
  // Showing the menu reads the file again, so the check follows a file removed or written by
  // someone else.
  Q_EMIT menu->aboutToShow();
  EXPECT_FALSE(item->isChecked());
  std::string reason;
  ASSERT_TRUE(TurnAutostartOn(path, kBuiltInDesktopEntry, reason)) << reason;
  Q_EMIT menu->aboutToShow();
  EXPECT_TRUE(item->isChecked());

  // Turning it off keeps the file and appends Hidden=true instead of deleting it.
  item->trigger();
  EXPECT_EQ(Read(path), HiddenStartEntry(kBuiltInDesktopEntry) + "Hidden=true\n");
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(MessageBoxShown(*dialog));
}

TEST_F(PanelStartAtLoginTest, TheWindowsMenuHasTheSameItem) {
  dialog->show();
  QTimer chooser;
  bool chosen = false;
  // The context menu runs its own event loop inside sendEvent, so a 5 ms timer finds the popup,
  // triggers the item and closes the popup so that sendEvent returns.
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    chooser.stop();
    auto* own = popup->findChild<QAction*>(QStringLiteral("startAtLogin"));
    if (own) {
      chosen = true;
      own->trigger();
    }
    popup->close();
  });
  chooser.start(5);
  const QPoint inside(20, 20);
  QContextMenuEvent event(QContextMenuEvent::Mouse, inside, dialog->mapToGlobal(inside));
  QApplication::sendEvent(dialog.get(), &event);

  EXPECT_TRUE(chosen);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(PanelStartAtLoginTest, AnEntryThatCannotBeWrittenIsToldToTheUser) {
  std::filesystem::create_directories(folder.Path() + "/config");
  // A plain file where the autostart folder should be makes writing the entry fail.
  std::ofstream(folder.Path() + "/config/autostart") << "a file where the folder goes";
  MessageBoxAnswer answer(QMessageBox::Ok);

  item->trigger();
  ASSERT_TRUE(WaitUntil([&answer] { return answer.Answered(); }));
  // The message names the path that failed, and the item stays unchecked.
  EXPECT_TRUE(answer.Text().contains(QString::fromStdString(folder.Path() + "/config/autostart: "))) << answer.Text().toStdString();
  EXPECT_FALSE(item->isChecked());
}

TEST_F(PanelTest, HiddenWithoutATrayShowsTheWindow) {
  // The hidden request cannot be honoured here, so the window is shown and one trace line says
  // why.
  trayAvailable = false;
  card = std::make_unique<SocketCard>(folder.Path() + "/card");
  MakeWindow(Settings(card->Address()));
  dialog->Start();

  panel::ShowAtStart(*dialog, true, false, trace);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(trace.Count("no tray on the desktop: the window is shown although --hidden was given"), 1);
}

}  // namespace
}  // namespace t6::test
