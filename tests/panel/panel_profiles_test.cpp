/*
 * Tests the saved-profile feature of the panel window and its tray menu against the virtual card,
 * each with its own configuration folder. Profiles are JSON files that the panel reads from
 * `t6panel/profiles` under XDG_CONFIG_HOME. The fixture points that variable at the test's folder
 * in SetUp and puts it back in TearDown. Each test starts the panel and waits for the card's
 * records before anything else. Most tests then drive the profiles submenu by emitting its
 * aboutToShow, because the submenu fills itself at that moment.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/device/opcodes.h"
#include "core/profile/profile_folder.h"
#include "panel/bus/card_bus_names.h"
#include "panel/bus/card_bus_service.h"
#include "panel/desktop/profile_menu.h"
#include "panel/desktop/profile_picker.h"
#include "panel/support/session_bus.h"
#include "panel/support/message_box_answer.h"
#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

// Reads the whole file as bytes, so a test can search the JSON that a save wrote. A missing file
// gives an empty string.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The window and its tray against the virtual card, with a configuration folder of the test's own.
class PanelProfilesTest : public PanelTest {
 protected:
  // The old value is kept so that TearDown can restore it. If the variable was unset, configWas
  // stays empty and TearDown unsets it again.
  void SetUp() override {
    if (const char* was = std::getenv("XDG_CONFIG_HOME")) configWas = was;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  void TearDown() override {
    if (configWas) {
      ::setenv("XDG_CONFIG_HOME", configWas->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }

  // Every test needs the card's records in the panel first, because the profile marks and saves
  // are built from them.
  void Start(sim::CardConfig cardConfig = {}) {
    StartPanel(std::move(cardConfig));
    ASSERT_TRUE(WaitForRecords());
  }

  void SetOnCard(const char* field, int value) {
    bool done = false;
    // Writes one named field through the panel's own card object, the same path the window uses.
    // The test then waits for the callback, so the card holds the value before the next step reads
    // or saves it.
    panelCard->Get().Set({{panelCard->Get().Table().Find(field), value}}, SetScope::kNamedRecords, [&done](const CardOutcome& outcome) {
      EXPECT_TRUE(outcome.Ok());
      done = true;
    });
    ASSERT_TRUE(WaitUntil([&done] { return done; }));
  }

  // Reads the microphone level from the simulated card itself rather than from the panel, so it
  // shows what actually reached the device.
  int CardMicVolume() {
    return card->With([](sim::VirtualCard& c) { return static_cast<int>(c.Advanced().micVol); });
  }

  // The tray menu's profiles as a desktop opens them.
  QMenu* TrayProfiles() {
    // The window is closed first, so the tray menu is read while the window is hidden.
    if (dialog->isVisible()) dialog->close();
    QMenu* submenu = dialog->TrayIcon()->contextMenu()->findChild<QMenu*>(QStringLiteral("profiles"));
    // The submenu is never really shown. Emitting aboutToShow makes it rebuild its items and marks
    // as it would when a desktop opens it.
    emit submenu->aboutToShow();
    return submenu;
  }

  // Matches the shown text exactly, so a name containing an ampersand has to be looked up in its
  // doubled form. Returns nullptr when no item matches.
  static QAction* Item(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }

  std::size_t SetsSent() {
    // Counts every settings write the panel sent to the card, across all three set opcodes. The
    // bad-profile test compares this count before and after to show that nothing was applied.
    return Commands(opcode::kSetPara).size() + Commands(opcode::kSetAdvanced).size() + Commands(opcode::kSetTexiao).size();
  }

  // `folder` comes from the fixture, so every test gets a fresh configuration root and a fresh
  // profiles folder beneath it.
  const std::string config = folder.Path() + "/config";
  const std::string profiles = config + "/t6panel/profiles";
  std::optional<std::string> configWas;
};

TEST_F(PanelProfilesTest, SavedFromTheWindowAppliedFromTheTray) {
  Start();
  // The save captures micVol 8 together with the other current values, including rebvol at its
  // starting value. That is why applying the profile later brings rebvol back to 8 after it was
  // set to 3.
  SetOnCard("micVol", 8);
  // The name is given with spaces around it. The file that appears is `stage.json`, so the save
  // trims the name.
  ASSERT_TRUE(panel::SaveProfileAs(*panelCard, dialog.get(), QStringLiteral(" stage ")));
  ASSERT_TRUE(std::filesystem::is_regular_file(profiles + "/stage.json"));
  SetOnCard("micVol", 2);
  SetOnCard("rebvol", 3);

  QMenu* menu = TrayProfiles();
  QAction* stage = Item(menu, QStringLiteral("stage"));
  ASSERT_NE(stage, nullptr);
  // The card no longer holds what `stage` saved (micVol is now 2), so the item must not be marked.
  EXPECT_FALSE(stage->isChecked());
  stage->trigger();
  ASSERT_TRUE(WaitUntil([this] { return CardMicVolume() == 8; }));
  EXPECT_TRUE(WaitUntil([this] { return card->With([](sim::VirtualCard& c) { return c.Reverb().rebvol == 8; }); }));
}

TEST_F(PanelProfilesTest, TheCurrentMarkFollowsTheCard) {
  Start();
  std::filesystem::create_directories(profiles);
  std::ofstream(profiles + "/quiet.json") << "{\"micVol\": 1, \"model\": \"t6\"}";
  std::ofstream(profiles + "/loud.json") << "{\"mic-volume\": 9, \"rebvol\": 8}";
  // The other two files set values that the card can reach: quiet needs micVol 1, and loud needs
  // micVol 9 with rebvol at its starting 8. The test expects `mic-volume` to count as micVol for
  // the loud mark to appear.
  std::ofstream(profiles + "/blank.json") << "{\"model\": \"t6\"}";  // names no setting: never the card's
  const auto checked = [this] {
    QStringList names;
    for (QAction* action : TrayProfiles()->actions()) {
      if (action->isChecked()) names << action->text();
    }
    return names;
  };
  // The card starts at micVol 5, which matches neither quiet nor loud, so no item is marked.
  EXPECT_EQ(checked(), QStringList());
  SetOnCard("micVol", 9);
  EXPECT_EQ(checked(), QStringList{QStringLiteral("loud")});
  SetOnCard("micVol", 1);
  EXPECT_EQ(checked(), QStringList{QStringLiteral("quiet")});

  // An open menu follows the card without being opened again.
  QMenu* open = TrayProfiles();
  // Opening the menu for real means that the check below sees the marks change without any new
  // aboutToShow.
  open->popup(QPoint(0, 0));
  ASSERT_TRUE(WaitUntil([open] { return open->isVisible(); }));
  SetOnCard("micVol", 9);
  EXPECT_TRUE(Item(open, QStringLiteral("loud"))->isChecked());
  EXPECT_FALSE(Item(open, QStringLiteral("quiet"))->isChecked());
  open->close();
}

TEST_F(PanelProfilesTest, ABadProfileAppliesNothingAndSaysWhy) {
  sim::CardConfig older;
  // The card reports firmware text 1.0.3. Against that card, the third case's `noise_ctr` is what
  // the message must name.
  older.identity[sim::kFirmwareVersionText] = "1.0.3";
  Start(older);
  std::filesystem::create_directories(profiles);
  const std::pair<const char*, const char*> cases[] = {
      {"{\"micVol\": 3", "not a JSON profile"},
      {"{\"micVol\": 3, \"rebvol\": 17}", "bad value 17 for rebvol: the range is 0..16"},
      {"{\"micVol\": 3, \"texiaoVol\": 2, \"noise_ctr\": 2}", "noise_ctr"},
  };
  const std::size_t sentBefore = SetsSent();
  // The same `bad.json` is rewritten for each case, so the menu always lists it under the name
  // `bad`. Each trigger must end in a message box that names both the profile and the reason.
  for (const auto& [text, reason] : cases) {
    std::ofstream(profiles + "/bad.json") << text;
    MessageBoxAnswer answer(QMessageBox::Ok);
    Item(TrayProfiles(), QStringLiteral("bad"))->trigger();
    ASSERT_TRUE(WaitUntil([&answer] { return answer.Answered(); })) << text;
    EXPECT_NE(answer.Text().toStdString().find(reason), std::string::npos) << text << ": " << answer.Text().toStdString();
    EXPECT_TRUE(answer.Text().contains(QStringLiteral("bad"))) << "the profile is named";
  }
  EXPECT_EQ(SetsSent(), sentBefore) << "nothing was sent";
  // 5 is the card's starting level, so none of the three profiles changed the microphone, not even
  // partly.
  EXPECT_EQ(CardMicVolume(), 5);
}

TEST_F(PanelProfilesTest, SavingAsksBeforeReplacingAndRefusesABadName) {
  Start();
  const std::string stage = profiles + "/stage.json";
  // The first save writes micVol 5. The card is then set to 9, so the two saves below would write
  // different contents.
  ASSERT_TRUE(panel::SaveProfileAs(*panelCard, dialog.get(), QStringLiteral("stage")));
  SetOnCard("micVol", 9);
  {
    // Answering No to the replace question leaves the file alone: it still holds 5, and the call
    // reports false.
    MessageBoxAnswer keep(QMessageBox::No);
    EXPECT_FALSE(panel::SaveProfileAs(*panelCard, dialog.get(), QStringLiteral("stage")));
    EXPECT_TRUE(keep.Answered());
    EXPECT_NE(Contents(stage).find("\"micVol\" : 5"), std::string::npos) << Contents(stage);
  }
  {
    MessageBoxAnswer replace(QMessageBox::Yes);
    EXPECT_TRUE(panel::SaveProfileAs(*panelCard, dialog.get(), QStringLiteral("stage")));
    EXPECT_NE(Contents(stage).find("\"micVol\" : 9"), std::string::npos) << Contents(stage);
  }
  // A leading dot, a slash and an empty name are each refused with a message. After the two
  // `stage` saves, the folder holds only stage.json.
  for (const QString& bad : {QStringLiteral(".hidden"), QStringLiteral("a/b"), QString()}) {
    MessageBoxAnswer told(QMessageBox::Ok);
    EXPECT_FALSE(panel::SaveProfileAs(*panelCard, dialog.get(), bad));
    ASSERT_TRUE(WaitUntil([&told] { return told.Answered(); })) << bad.toStdString();
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(profiles), {}), 1);
}

TEST_F(PanelProfilesTest, TheSaveItemAsksANameAndTheMenuThenListsIt) {
  Start();
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&answer] {
    auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (ask == nullptr) return;
    answer.stop();
    ask->setTextValue(QStringLiteral("live"));
    ask->accept();
  });
  answer.start();
  TrayProfiles()->findChild<QAction*>(QStringLiteral("saveProfile"))->trigger();
  EXPECT_FALSE(answer.isActive()) << "a name was asked";
  EXPECT_TRUE(std::filesystem::is_regular_file(profiles + "/live.json"));
  QAction* live = Item(TrayProfiles(), QStringLiteral("live"));
  ASSERT_NE(live, nullptr);
  // The new profile was just saved from the card, so the card holds it and its item is marked.
  EXPECT_TRUE(live->isChecked());
}

// The window's own menu offers the same profiles.
TEST_F(PanelProfilesTest, TheWindowsMenuListsTheProfiles) {
  Start();
  ASSERT_TRUE(panel::SaveProfileAs(*panelCard, dialog.get(), QStringLiteral("stage")));
  QStringList listed;
  QTimer look;
  look.setInterval(5);
  // Sending the context-menu event runs the window's menu modally. The timer looks at the popup
  // from inside that loop, records the profile items (skipping separators), and closes the menu so
  // that sendEvent returns.
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    QMenu* submenu = menu->findChild<QMenu*>(QStringLiteral("profiles"));
    emit submenu->aboutToShow();
    for (QAction* action : submenu->actions()) {
      if (!action->isSeparator()) listed << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
    }
    look.stop();
    menu->close();
  });
  look.start();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dialog->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(dialog.get(), &event);
  ASSERT_EQ(listed.size(), 2) << listed.join(u',').toStdString();
  // The save item's text is compared as it is written in the code.
  EXPECT_EQ(listed.front(), QStringLiteral("将当前设置另存为…")) << "the save item comes first, always in reach";
  EXPECT_EQ(listed.back(), QStringLiteral("stage *")) << "the card holds what it saved";
}

// A folder of 300 profiles of a mebibyte each: the menu opens, the panel answers on the bus while
// the files are read behind it, and the marks come right; 50 are listed, the save item first,
// the rest a search away.
TEST_F(PanelProfilesTest, AFolderOfManyLargeProfilesKeepsThePanelAnswering) {
  Start();
  SetOnCard("micVol", 4);
  std::filesystem::create_directories(profiles);
  // Each file is padded so that its whole size stays just under kMaxProfileBytes: the 40 bytes
  // left over cover the `{"micVol": N` text and the closing brace.
  const std::string padding(kMaxProfileBytes - 40, ' ');
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%03d", i);
    // Only p007 holds micVol 4, the card's current value, so only p007 should end up marked.
    std::ofstream(profiles + "/" + name + ".json") << "{\"micVol\": " << (i == 7 ? 4 : 9) << padding << "}";
  }
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.Running());
  QString error;
  // The card is also served on a private bus. The Get call below shows whether the panel still
  // answers while it reads 300 large files.
  auto service = ServeCard(bus.Connect(QStringLiteral("panel")), error);
  ASSERT_TRUE(service) << error.toStdString();
  QDBusMessage get = QDBusMessage::createMethodCall(panel::bus::kServiceName, panel::bus::kObjectPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get.setArguments({panel::bus::kInterfaceName, QStringLiteral("Connected")});
  QDBusConnection client = bus.Connect(QStringLiteral("client"));

  QMenu* menu = TrayProfiles();
  const QList<QAction*> items = menu->actions();
  // One save item, one separator, the first 50 profiles in name order (p000 to p049), and the item
  // that opens the search for the rest.
  ASSERT_EQ(items.size(), 1 + 1 + 50 + 1);
  EXPECT_EQ(items.front()->objectName(), QStringLiteral("saveProfile"));
  EXPECT_EQ(items[2]->text(), QStringLiteral("p000"));
  EXPECT_EQ(items.back()->objectName(), QStringLiteral("moreProfiles"));
  // The call's timeout is kHangLimitMs, so a panel that stalls on the reading fails this check
  // instead of answering late.
  const QDBusPendingCall pending = client.asyncCall(get, kHangLimitMs);
  ASSERT_TRUE(WaitUntil([&pending] { return pending.isFinished(); }));
  EXPECT_TRUE(pending.reply().arguments().value(0).value<QDBusVariant>().variant().toBool());
  // The marks come in as the files are read in the background, which can take long under
  // sanitizers, hence the 60-second wait.
  EXPECT_TRUE(WaitUntil([menu] { return Item(menu, QStringLiteral("p007"))->isChecked(); }, 60000));
  EXPECT_FALSE(Item(menu, QStringLiteral("p008"))->isChecked());

  // The rest: a few letters find one, and Enter applies it.
  items.back()->trigger();
  auto* picker = dialog->findChild<panel::ProfilePicker*>(QStringLiteral("profilePicker"));
  ASSERT_NE(picker, nullptr);
  auto* search = picker->findChild<QLineEdit*>(QStringLiteral("profileSearch"));
  // "P29" matches the names p290 to p299, all saved with micVol 9. Enter applies one of them, so
  // the microphone moves from 4 to 9.
  search->setText(QStringLiteral("P29"));
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_TRUE(WaitUntil([this] { return CardMicVolume() == 9; }));
}

// A name is shown as it is written: an ampersand is no mnemonic, and a right-to-left override
// left in the folder by another program cannot make one name look like another.
TEST_F(PanelProfilesTest, ANameIsShownLiterally) {
  Start();
  std::filesystem::create_directories(profiles);
  std::ofstream(profiles + "/a&b.json") << "{\"micVol\": 3}";
  // The file name starts with a right-to-left override character.
  std::ofstream(profiles + "/\u202egnp.exe.json") << "{\"micVol\": 3}";
  const QList<QAction*> items = TrayProfiles()->actions();
  ASSERT_EQ(items.size(), 4);
  // The ampersand is doubled in text() so that Qt shows it rather than reading it as a mnemonic.
  // iconText keeps the name as written.
  EXPECT_EQ(items[2]->text(), QStringLiteral("a&&b"));
  EXPECT_EQ(items[2]->iconText(), QStringLiteral("a&b"));
  // The override character is shown as an escape sequence, so it cannot reorder how the rest of
  // the name looks.
  EXPECT_EQ(items[3]->text(), QStringLiteral("\\u202egnp.exe"));
}

}  // namespace
}  // namespace t6::test
