// The phone remote's menu item and dialog speak the window's language, each of their texts found
// in the catalogue.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include <algorithm>

#include "panel/app/language.h"
#include "panel/remote/remote_dialog.h"
#include "panel/remote/remote_menu.h"
#include "panel/remote/remote_switch.h"
#include "panel/support/panel_fixture.h"
#include "support/scoped_environment.h"

namespace t6::test {
namespace {

// A text counts as Chinese if any character lies in U+2E80 to U+9FFF, the CJK radicals through
// unified ideographs; full-width forms above that range do not count.
bool HasChinese(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF; });
}

TEST(RemoteLanguage, TheItemAndTheDialogSpeakTheWindowsLanguage) {
  TempFolder folder;
  TraceLines trace;
  // A program that is not there: the dialog's failure is told without anything listening.
  const ScopedEnvironment environment({{"T6PANEL_REMOTE", folder.Path() + "/t6remote"}, {"T6PANEL_REMOTE_ADDRESS", "127.0.0.1"}});
  panel::RemoteSwitch remote({folder.Path() + "/VentraPanel.ini", &trace});
  QWidget window;
  QMenu menu;
  // The menu must get exactly one action, so actions()[0] is the remote item.
  panel::AddRemoteItem(menu, &remote, &window);
  ASSERT_EQ(menu.actions().size(), 1);
  // Triggering the item makes the dialog as a child of window, which findChild then finds.
  menu.actions()[0]->trigger();
  auto* dialog = window.findChild<panel::RemoteDialog*>();
  ASSERT_NE(dialog, nullptr);
  auto* status = dialog->findChild<QLabel*>(QStringLiteral("remoteStatus"));
  // Title, switch caption and idle status are taken before the switch is turned on.
  QStringList texts{dialog->windowTitle(), dialog->findChild<QCheckBox*>(QStringLiteral("remoteSwitch"))->text(),
                    status->text()};
  // Turning on launches the absent program named in T6PANEL_REMOTE; waiting for kFailed makes the
  // status label show its failure text, checked as a fourth text.
  remote.Turn(true);
  ASSERT_TRUE(WaitUntil([&remote] { return remote.State() == panel::RemoteSwitch::Phase::kFailed; }));
  texts << status->text();

  // The expected language comes from this run's environment, the same one the test's main installs
  // translations for.
  const bool english = panel::EnvironmentLanguage() == panel::PanelLanguage::kEnglish;
  EXPECT_EQ(menu.actions()[0]->text(), english ? QStringLiteral("Remote from a phone…") : QStringLiteral("手机遥控…"));
  // Each text must hold Chinese exactly when the language is not English.
  for (const QString& text : texts) EXPECT_EQ(HasChinese(text), !english) << text.toStdString();
}

}  // namespace
}  // namespace t6::test
