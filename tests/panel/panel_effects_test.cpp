/*
 * Tests the host-effect chooser that opens from a slot button: the card starts with effects 1 to 4
 * in its four slots. Clicking a button opens a modal EffectChooser; EffectDialogUser polls for it
 * and acts as the user, recording where the list started. A new pick that is previewed and
 * replaced must play once, send one set-effect command and relabel the button. Picking the same
 * effect or cancelling must send nothing.
 */
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "core/device/opcodes.h"
#include "panel/controls/effect_names.h"
#include "panel/controls/effect_chooser.h"
#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

// Plays the user in the host-effect dialog once it is open: picks list entry `pick`, previews it
// when asked, and ends the dialog with its "replace" or "cancel" button.
class EffectDialogUser {
 public:
  // Clicking the button blocks in the dialog's modal loop, so a 5 ms timer looks for the active
  // modal EffectChooser and acts on it once found.
  EffectDialogUser(int pick, bool preview, const char* endButton) {
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, [this, pick, preview, endButton] {
      auto* dialog = qobject_cast<panel::EffectChooser*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // Stopped first so the dialog is handled only once.
      poll_.stop();
      startIndex_ = dialog->findChild<QComboBox*>(QStringLiteral("list"))->currentIndex();
      dialog->findChild<QComboBox*>(QStringLiteral("list"))->setCurrentIndex(pick);
      if (preview) dialog->findChild<QPushButton*>(QStringLiteral("preview"))->click();
      dialog->findChild<QPushButton*>(QString::fromLatin1(endButton))->click();
    });
    poll_.start();
  }
  int StartIndex() const { return startIndex_; }

 private:
  QTimer poll_;
  // Stays -1 if the dialog never appeared.
  int startIndex_ = -1;
};

class PanelEffectsTest : public PanelTest {
 protected:
  void SetUp() override {
    sim::CardConfig config;
    // The leading 5 is kept as it is; slot i holds effect i + 1.
    config.texiao = {5, {1, 2, 3, 4}};
    StartPanel(config);
    ASSERT_TRUE(WaitForRecords());
  }
};

TEST_F(PanelEffectsTest, PreviewPlaysAndOkWithANewEffectSendsOnceAndRelabels) {
  EffectDialogUser user(19, true, "replace");
  QTest::mouseClick(Button("texiaoIdx[1]"), Qt::LeftButton);
  // Slot 1 holds effect 2 and the list opened at index 1, so list index = effect number − 1; pick
  // 19 is effect 20.
  EXPECT_EQ(user.StartIndex(), 1);

  ASSERT_TRUE(WaitUntil([this] { return Commands(opcode::kSetTexiao).size() == 1; }));
  // The short wait gives a duplicate command time to arrive before the count is checked again.
  QTest::qWait(50);
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.PlayedEffects(); }), std::vector<std::uint8_t>{20});
  const auto sent = Commands(opcode::kSetTexiao);
  ASSERT_EQ(sent.size(), 1u);
  // Only slot 1 changes: 5, 1, 2, 3, 4 becomes 5, 1, 20, 3, 4.
  EXPECT_EQ(std::vector<std::uint8_t>(sent[0].begin(), sent[0].begin() + 5), (std::vector<std::uint8_t>{5, 1, 20, 3, 4}));
  EXPECT_EQ(Button("texiaoIdx[1]")->text(), panel::EffectName(20));
  EXPECT_EQ(trace.Count("select(20)"), 1);
}

TEST_F(PanelEffectsTest, TheSameEffectOrCancelSendsNothing) {
  {
    // Each user lives in its own block, so its timer is gone before the next dialog opens.
    EffectDialogUser same(2, false, "replace");
    QTest::mouseClick(Button("texiaoIdx[2]"), Qt::LeftButton);
  }
  {
    EffectDialogUser cancel(30, false, "cancel");
    QTest::mouseClick(Button("texiaoIdx[3]"), Qt::LeftButton);
  }
  QTest::qWait(50);
  EXPECT_TRUE(Commands(opcode::kSetTexiao).empty());
  // The cancelled slot keeps the label of its effect 4, and the unchanged pick of effect 3 is
  // traced once though nothing is sent.
  EXPECT_EQ(Button("texiaoIdx[3]")->text(), panel::EffectName(4));
  EXPECT_EQ(trace.Count("select(3)"), 1);
}

}  // namespace
}  // namespace t6::test
