// The quick actions as the user reaches them: the tray menu, and keys bound through the desktop
// portal's GlobalShortcuts, carried out on the virtual card.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/base/user_file.h"
#include "panel/controls/effect_names.h"
#include "panel/desktop/global_shortcuts.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/portal_standin.h"
#include "panel/support/session_bus.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

// Prefix of every trace line about global shortcuts. ShortcutLines collects the lines that start
// with it, and the tests expect exactly one such line per start.
constexpr std::string_view kShortcutsLine = "global shortcuts: ";

// Builds a card configuration that differs from the default only in its microphone level. The
// level is cast to a byte, so it is meant to stay within 0..255.
sim::CardConfig MicAt(int level) {
  sim::CardConfig config;
  config.advanced.micVol = static_cast<std::uint8_t>(level);
  return config;
}

class QuickActionsPanelTest : public PanelTest {
 protected:
  QuickActionsPanelTest() {
    if (const char* state = ::getenv("XDG_STATE_HOME")) savedState_ = state;
    ::setenv("XDG_STATE_HOME", (folder.Path() + "/state").c_str(), 1);
  }
  ~QuickActionsPanelTest() override {
    // The shortcuts object is destroyed first, while XDG_STATE_HOME still points at the test's
    // folder.
    shortcuts.reset();
    if (savedState_) {
      ::setenv("XDG_STATE_HOME", savedState_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
  }

  // The panel with the card's microphone at `micLevel`, on a desktop whose portal is `portal`.
  void StartWithPortal(int micLevel, std::unique_ptr<PortalStandIn> standIn) {
    ASSERT_TRUE(bus.Running());
    portal = std::move(standIn);
    // A null portal stands for a desktop without any portal. The panel is then started with
    // nothing answering on the bus.
    if (portal) {
      ASSERT_TRUE(portal->Serve());
    }
    StartPanel(MicAt(micLevel));
    ASSERT_TRUE(WaitForRecords());
  }

  // With the defaults (version 2, bind answer 0), the bind succeeds. The no-shortcuts cases pass
  // version 0 or bind answer 1 to get the other outcomes.
  std::unique_ptr<PortalStandIn> NewPortal(uint version = 2, uint bindAnswer = 0) {
    return std::make_unique<PortalStandIn>(bus.Connect(QStringLiteral("portal")), version, bindAnswer);
  }

  void Bind(const QString& role) {
    StartShortcuts(role);
    ASSERT_TRUE(WaitUntil([this] { return shortcuts->Bound(); }));
  }

  void StartShortcuts(const QString& role) {
    shortcuts = std::make_unique<panel::GlobalShortcuts>(bus.Connect(role), *panelCard, trace);
    shortcuts->Start();
  }

  int CardMic() { return card->With([](sim::VirtualCard& c) { return int{c.Advanced().micVol}; }); }
  std::vector<std::uint8_t> Played() { return card->With([](sim::VirtualCard& c) { return c.PlayedEffects(); }); }

  std::vector<std::string> ShortcutLines() {
    std::vector<std::string> found;
    for (const std::string& line : trace.Lines()) {
      if (line.starts_with(kShortcutsLine)) found.push_back(line);
    }
    return found;
  }

  PrivateSessionBus bus;
  std::unique_ptr<PortalStandIn> portal;
  std::unique_ptr<panel::GlobalShortcuts> shortcuts;

 private:
  std::optional<std::string> savedState_;
};

// Variables of this process set for the programs it starts while it lives, then put back.
class ScopedVariables {
 public:
  // Each name's old value, or the fact that it was unset, is saved before it is overwritten. The
  // destructor then restores exactly that state.
  explicit ScopedVariables(std::vector<std::pair<std::string, std::string>> values) {
    for (const auto& [name, value] : values) {
      const char* old = ::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedVariables() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  // Copying is deleted so that the variables are restored once, by the single owner.
  ScopedVariables(const ScopedVariables&) = delete;
  ScopedVariables& operator=(const ScopedVariables&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The program as the desktop starts it binds its shortcuts itself, and a key acts on the card.
TEST(QuickActionsProgram, TheProgramBindsItsShortcutsAndAKeyPlaysOnTheCard) {
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.Running());
  PortalStandIn portal(bus.Connect(QStringLiteral("portal")));
  ASSERT_TRUE(portal.Serve());
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0700);
  SocketCard card(folder.Path() + "/card");
  const ScopedVariables variables({{"XDG_RUNTIME_DIR", folder.Path()},
                                   {"XDG_CONFIG_HOME", folder.Path()},
                                   {"XDG_STATE_HOME", folder.Path() + "/state"},
                                   {"QT_QPA_PLATFORM", "offscreen"},
                                   {"T6_VERSION_SERVICE_URL", "http://127.0.0.1:1/admin/appios"}});
  ChildProcess panel(T6PANEL_PATH, {"--device", card.Address()});

  // The session's answer and the bind's are out; the panel says when it took the second, and
  // traces each record as it takes it, the effects last.
  ASSERT_TRUE(WaitUntil([&portal] { return portal.Responses() == 2; }));
  // Eleven shortcuts: four effects, four scenes, mute, and microphone volume up and down.
  EXPECT_EQ(portal.Bound().size(), 11);
  ASSERT_TRUE(panel.WaitForOutput("global shortcuts: 11 bound through the desktop portal\n"));
  // The effects record is traced last, so once its line appears, the panel holds all of the card's
  // records and a key press can act.
  ASSERT_TRUE(panel.WaitForOutput("texiaoIdx[3]("));
  portal.Press(QStringLiteral("effect-2"));
  EXPECT_TRUE(WaitUntil([&card] {
    return card.With([](sim::VirtualCard& c) { return c.PlayedEffects() == std::vector<std::uint8_t>{2}; });
  }));
  // Kills and reaps the child before the folder and the card socket are destroyed.
  panel.Signal(SIGKILL);
  panel.WaitForExit();
}

TEST_F(QuickActionsPanelTest, ThePanelBindsItsShortcutsAndTheirKeysActOnTheCard) {
  StartWithPortal(7, NewPortal());
  Bind(QStringLiteral("panel"));

  std::set<QString> ids;
  std::set<QString> triggers;
  for (const panel::PortalShortcut& shortcut : portal->Bound()) {
    ids.insert(shortcut.id);
    EXPECT_FALSE(shortcut.properties.value(QStringLiteral("description")).toString().isEmpty()) << shortcut.id.toStdString();
    triggers.insert(shortcut.properties.value(QStringLiteral("preferred_trigger")).toString());
  }
  const std::set<QString> expected{"effect-1", "effect-2", "effect-3", "effect-4", "scene-1", "scene-2",
                                   "scene-3", "scene-4", "mute", "mic-volume-up", "mic-volume-down"};
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(triggers.size(), expected.size()) << "each key offered once";

  portal->Press(QStringLiteral("effect-2"));
  // With the card's default effects, effect-2 plays effect number 2.
  EXPECT_TRUE(WaitUntil([this] { return Played() == std::vector<std::uint8_t>{2}; }));
  portal->Press(QStringLiteral("mute"));
  // The mute takes the level from 7 to 0. The second mute restores the 7 that was kept, and volume
  // up then raises it to 8.
  EXPECT_TRUE(WaitUntil([this] { return CardMic() == 0; }));
  portal->Press(QStringLiteral("mute"));
  EXPECT_TRUE(WaitUntil([this] { return CardMic() == 7; }));
  portal->Press(QStringLiteral("mic-volume-up"));
  EXPECT_TRUE(WaitUntil([this] { return CardMic() == 8; }));
  portal->Press(QStringLiteral("scene-4"));
  // Scenes are numbered from 1 and the card's modes from 0, so scene-4 sets mode 3.
  EXPECT_TRUE(WaitUntil([this] { return card->With([](sim::VirtualCard& c) { return c.Advanced().mode == 3; }); }));
  // Binding and pressing leave just the one line that reported the bind.
  EXPECT_EQ(ShortcutLines().size(), 1u);
}

TEST_F(QuickActionsPanelTest, TheLevelBeforeAMuteOutlivesThePanel) {
  StartWithPortal(6, NewPortal());
  Bind(QStringLiteral("first panel"));
  portal->Press(QStringLiteral("mute"));
  // The first panel muted from 6, so 6 is the level it stored.
  ASSERT_TRUE(WaitUntil([this] { return CardMic() == 0; }));

  // The panel ends and starts again, with a bus connection and a portal session of its own.
  shortcuts.reset();
  // A new window with new shortcuts starts against the same card, which is still muted.
  MakeWindow(Settings(card->Address()));
  dialog->Start();
  ASSERT_TRUE(WaitUntil([this] { return State().received == RecordSet{true, true, true}; }));
  Bind(QStringLiteral("second panel"));
  portal->Press(QStringLiteral("mute"));
  // The second panel has no memory of the first, so unmuting back to 6 can only come from the
  // stored level.
  EXPECT_TRUE(WaitUntil([this] { return CardMic() == 6; }));
}

// Where the desktop gives no shortcuts, one line says so and nothing else happens.
struct NoShortcutsCase {
  const char* name;
  bool portal;
  uint version;
  uint bindAnswer;
  const char* said;
};

class NoShortcutsTest : public QuickActionsPanelTest, public ::testing::WithParamInterface<NoShortcutsCase> {};

TEST_P(NoShortcutsTest, OneLineSaysWhyAndNothingElseHappens) {
  const NoShortcutsCase& desktop = GetParam();
  StartWithPortal(6, desktop.portal ? NewPortal(desktop.version, desktop.bindAnswer) : nullptr);
  StartShortcuts(QStringLiteral("panel"));
  ASSERT_TRUE(WaitUntil([this] { return !ShortcutLines().empty(); }));
  // Pressing a key on a portal that did not bind must change nothing. The wait gives such a press
  // time to land.
  if (portal) portal->Press(QStringLiteral("mute"));
  QTest::qWait(300);

  const std::vector<std::string> lines = ShortcutLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(desktop.said), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("t6ctl"), std::string::npos) << lines[0];
  EXPECT_FALSE(shortcuts->Bound());
  // The microphone stays at 6. The window stays shown, and no dialog is open.
  EXPECT_EQ(CardMic(), 6);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, NoShortcutsTest,
    ::testing::Values(NoShortcutsCase{"NoPortal", false, 0, 0, "no desktop portal"},
                      NoShortcutsCase{"InterfaceInNameOnly", true, 0, 0, "has no org.freedesktop.portal.GlobalShortcuts"},
                      NoShortcutsCase{"UserCancelledTheBinding", true, 2, 1, "the user cancelled"}),
    [](const ::testing::TestParamInfo<NoShortcutsCase>& row) { return std::string(row.param.name); });

// Looks up tray and window menu items by object name, which stays fixed while the items' text
// follows the card.
QAction* Item(QMenu* menu, const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); }

TEST_F(QuickActionsPanelTest, TheTrayMenuFollowsTheCardAndActsOnIt) {
  sim::CardConfig config = MicAt(6);
  // The effect slots are 11, 22, 33 and 36, so quickEffect3 names and plays effect 33.
  config.texiao = {5, {11, 22, 33, 36}};
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());
  dialog->close();
  ASSERT_NE(dialog->TrayIcon(), nullptr);
  QMenu* menu = dialog->TrayIcon()->contextMenu();
  for (const char* name : {"quickScene1", "quickScene2", "quickScene3", "quickScene4", "quickEffect1",
                           "quickEffect2", "quickEffect3", "quickEffect4", "quickMute"}) {
    ASSERT_NE(Item(menu, name), nullptr) << name;
    EXPECT_TRUE(Item(menu, name)->isEnabled()) << name;
  }
  // The card's starting mode puts the mark on scene 2.
  EXPECT_TRUE(Item(menu, "quickScene2")->isChecked());
  EXPECT_TRUE(Item(menu, "quickEffect3")->text().endsWith(panel::EffectName(33)));

  Item(menu, "quickScene4")->trigger();
  EXPECT_TRUE(WaitUntil([this] { return card->With([](sim::VirtualCard& c) { return c.Advanced().mode == 3; }); }));
  EXPECT_TRUE(Item(menu, "quickScene4")->isChecked());
  EXPECT_FALSE(Item(menu, "quickScene2")->isChecked());
  Item(menu, "quickEffect3")->trigger();
  EXPECT_TRUE(WaitUntil([this] { return Played() == std::vector<std::uint8_t>{33}; }));
  Item(menu, "quickMute")->trigger();
  EXPECT_TRUE(WaitUntil([this] { return CardMic() == 0; }));
  EXPECT_TRUE(Item(menu, "quickMute")->isChecked());

  card->Unplug();
  // Once the card is gone, every quick item is disabled.
  EXPECT_TRUE(WaitUntil([menu] { return !Item(menu, "quickMute")->isEnabled(); }));
  EXPECT_FALSE(Item(menu, "quickScene1")->isEnabled());
  EXPECT_FALSE(Item(menu, "quickEffect1")->isEnabled());
}

// A firmware write takes the card whole: the items grey and a key sends nothing, with one line.
TEST_F(QuickActionsPanelTest, WhileFirmwareIsWrittenTheQuickActionsWait) {
  StartWithPortal(6, NewPortal());
  Bind(QStringLiteral("panel"));
  dialog->close();
  QMenu* menu = dialog->TrayIcon()->contextMenu();
  ASSERT_TRUE(Item(menu, "quickMute")->isEnabled());

  // Starts writing an image of the maximum size, filled with 0x5a.
  panelCard->Flash(std::vector<std::uint8_t>(kMaxImageBytes, 0x5a), FlashOptions{}, {});
  // The write waits for the card's battery first, which this card never reports.
  ASSERT_TRUE(WaitUntil([this] { return dialog->Updating(); }));
  EXPECT_FALSE(Item(menu, "quickMute")->isEnabled());
  EXPECT_FALSE(Item(menu, "quickScene1")->isEnabled());
  EXPECT_FALSE(Item(menu, "quickEffect1")->isEnabled());
  portal->Press(QStringLiteral("mute"));
  // The key press is refused with a single trace line, and the microphone stays at 6.
  EXPECT_TRUE(WaitUntil([this] { return trace.Count("quick action mute not done: a firmware write is running") == 1; }));
  EXPECT_EQ(CardMic(), 6);
  card->Unplug();
}

// The window's own menu is made for one showing and goes when it closes; what was chosen in it
// still reaches the card.
TEST_F(QuickActionsPanelTest, TheWindowsMenuCarriesTheSameItems) {
  StartPanel(MicAt(6));
  ASSERT_TRUE(WaitForRecords());
  QStringList shown;
  // Sending the context-menu event runs the window's menu in its own loop. This zero-delay timer
  // fires inside that loop, records the items, triggers mute and closes the menu.
  QTimer::singleShot(0, [&shown] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    for (const QAction* action : menu->actions()) shown << action->objectName();
    if (QAction* mute = Item(menu, "quickMute")) mute->trigger();
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dialog->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(dialog.get(), &event);

  EXPECT_TRUE(shown.contains(QStringLiteral("quickScene1")));
  EXPECT_TRUE(shown.contains(QStringLiteral("quickEffect4")));
  EXPECT_TRUE(WaitUntil([this] { return CardMic() == 0; }));
  // The stored file holds the level from before the mute, 6, read with a limit of 64 bytes.
  EXPECT_EQ(ReadUserFile(folder.Path() + "/state/t6panel/microphone-level", 64).bytes, "6\n");
}

}  // namespace
}  // namespace t6::test
