#include <QDialog>
#include <QTimer>

#include "panel/window/last_active_popup.h"
#include "panel/controls/effect_chooser.h"
#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

// The user opened the host-effect dialog, then went to another program; a second start of the
// panel brings the dialog back to the front, not only the window beneath it.
TEST_F(PanelTest, ASecondStartRaisesTheOpenHostEffectDialog) {
  StartPanel();
  ASSERT_TRUE(WaitForRecords());
  QWidget elsewhere;
  elsewhere.show();
  bool raised = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* chooser = qobject_cast<panel::EffectChooser*>(QApplication::activeModalWidget());
    if (!chooser) return;
    poll.stop();
    elsewhere.activateWindow();
    if (WaitUntil([&elsewhere] { return QApplication::activeWindow() == &elsewhere; })) {
      dialog->RestoreAndRaise({});
      raised = WaitUntil([chooser] { return QApplication::activeWindow() == chooser; }, 500);
    }
    chooser->reject();
  });
  poll.start();
  QTest::mouseClick(Button("texiaoIdx[0]"), Qt::LeftButton);
  EXPECT_TRUE(raised);
}

class LastActivePopupTest : public ::testing::Test {
 protected:
  LastActivePopupTest() : first(new QDialog(&window)), second(new QDialog(&window)), nested(new QDialog(first)) {
    window.show();
  }
  QWidget window;
  panel::LastActivePopup popups{&window};
  QDialog* first;
  QDialog* second;
  QDialog* nested;
};

TEST_F(LastActivePopupTest, TheDialogShownOrActivatedLastWhileOpen) {
  EXPECT_EQ(popups.Get(), nullptr);
  first->show();
  second->show();
  EXPECT_EQ(popups.Get(), second);
  first->activateWindow();
  ASSERT_TRUE(WaitUntil([this] { return QApplication::activeWindow() == first; }));
  EXPECT_EQ(popups.Get(), first);
  // A dialog of a dialog is the window's too.
  nested->show();
  EXPECT_EQ(popups.Get(), nested);
  nested->close();
  first->close();
  EXPECT_EQ(popups.Get(), second);
  delete second;
  EXPECT_EQ(popups.Get(), nullptr);
  // Another window's dialog is not this one's.
  QWidget other;
  QDialog foreign(&other);
  foreign.show();
  EXPECT_EQ(popups.Get(), nullptr);
}

}  // namespace
}  // namespace t6::test
