/*
 * Drives EffectChooser, which is built from a card effect number counted from 1, a button index
 * and a preview callback that gets a list index counted from 0. The tests check the starting
 * selection, the list order and the prompt for each button position. They check that preview,
 * cancel and replace yield the right result and index. They also check that text typed into the
 * editable list never changes the choice. Modal runs queue their actions into the dialog's own
 * event loop.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "panel/controls/effect_names.h"
#include "panel/controls/effect_chooser.h"

namespace t6::panel {
namespace {

class EffectChooserTest : public testing::Test {
 protected:
  std::unique_ptr<EffectChooser> Open(int effectNumber, int buttonIndex) {
    // Every preview request is appended to previews, so the tests can check its order and count.
    return std::make_unique<EffectChooser>(effectNumber, buttonIndex, [this](int index) { previews.push_back(index); });
  }

  // Runs the dialog modally, doing `actions` inside its event loop the way a user would.
  static int Run(EffectChooser& dialog, std::function<void()> actions) {
    // A zero-delay timer runs the actions only after exec has started its loop; called before
    // exec, they would act on a dialog not yet running.
    QTimer::singleShot(0, &dialog, std::move(actions));
    return dialog.exec();
  }

  static QComboBox* List(EffectChooser& dialog) { return dialog.findChild<QComboBox*>(QStringLiteral("list")); }
  // Controls are found by object name: "list", "preview", "replace" and "cancel".
  static QPushButton* Button(EffectChooser& dialog, const char* id) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(id));
  }
  static void Click(EffectChooser& dialog, const char* id) { QTest::mouseClick(Button(dialog, id), Qt::LeftButton); }

  // Moves the list's choice the way the keyboard does.
  static void Pick(EffectChooser& dialog, int index) {
    // Steps one arrow key at a time, so each move goes through the combo box's key handling and
    // not setCurrentIndex.
    QComboBox* list = List(dialog);
    while (list->currentIndex() < index) QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index) QTest::keyClick(list, Qt::Key_Up);
  }

  std::vector<int> previews;  // the list indices the dialog asked to hear
};

// For numbers 1 to 36 expectedIndex is one less; out-of-range numbers expect index 0.
struct StartCase {
  int effectNumber;
  int expectedIndex;
};

class EffectChooserStart : public EffectChooserTest, public testing::WithParamInterface<StartCase> {};

// An effect number the card should never send starts the list at the first effect.
TEST_P(EffectChooserStart, ShowsTheButtonsEffectSelected) {
  // The button index is fixed at 1 here, since only the starting selection is checked.
  auto dialog = Open(GetParam().effectNumber, 1);
  QComboBox* list = List(*dialog);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->currentIndex(), GetParam().expectedIndex);
  EXPECT_EQ(list->currentText(), EffectName(GetParam().expectedIndex + 1));
  EXPECT_EQ(dialog->ChosenIndex(), GetParam().expectedIndex);
}

// For example, 36 starts at 35, while 0, 37, -3 and 255 all start at 0.
INSTANTIATE_TEST_SUITE_P(EffectNumbers, EffectChooserStart,
                         testing::Values(StartCase{36, 35}, StartCase{1, 0}, StartCase{18, 17}, StartCase{0, 0},
                                         StartCase{37, 0}, StartCase{-3, 0}, StartCase{255, 0}));

TEST_F(EffectChooserTest, ListsTheEffectsInTableOrder) {
  auto dialog = Open(1, 0);
  QComboBox* list = List(*dialog);
  // Item i must carry the name of effect i + 1, for all kEffectCount items.
  ASSERT_EQ(list->count(), kEffectCount);
  for (int index = 0; index < kEffectCount; ++index) EXPECT_EQ(list->itemText(index), EffectName(index + 1));
}

struct PromptCase {
  int buttonIndex;
  const char* prompt;
};

class EffectChooserPrompt : public EffectChooserTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(EffectChooserPrompt, NamesTheButtonsPosition) {
  auto dialog = Open(5, GetParam().buttonIndex);
  auto* prompt = dialog->findChild<QLabel*>(QStringLiteral("prompt"));
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->text(), QString::fromUtf8(GetParam().prompt));
}

// Indices 0 to 3 each have their own prompt; 4 and -1 fall back to index 0's prompt.
INSTANTIATE_TEST_SUITE_P(Positions, EffectChooserPrompt,
                         testing::Values(PromptCase{0, "请选择 左边 按键需要替换的主持特效："},
                                         PromptCase{1, "请选择 上面 按键需要替换的主持特效："},
                                         PromptCase{2, "请选择 右边 按键需要替换的主持特效："},
                                         PromptCase{3, "请选择 下面 按键需要替换的主持特效："},
                                         PromptCase{4, "请选择 左边 按键需要替换的主持特效："},
                                         PromptCase{-1, "请选择 左边 按键需要替换的主持特效："}));

// The first preview plays the starting index 2 (effect 3), and the second plays 20 after the pick;
// cancelling still rejects.
TEST_F(EffectChooserTest, PreviewPlaysThePickedEffectAndCancelKeepsTheButtons) {
  auto dialog = Open(3, 2);
  const int result = Run(*dialog, [&] {
    Click(*dialog, "preview");
    Pick(*dialog, 20);
    Click(*dialog, "preview");
    Click(*dialog, "cancel");
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(previews, (std::vector<int>{2, 20}));
}

TEST_F(EffectChooserTest, ReplaceGivesThePickedIndex) {
  auto dialog = Open(7, 0);
  const int result = Run(*dialog, [&] {
    Pick(*dialog, 30);
    Click(*dialog, "replace");
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog->ChosenIndex(), 30);
  // Replacing without previewing calls the callback zero times.
  EXPECT_TRUE(previews.empty());
}

TEST_F(EffectChooserTest, ReplaceWithoutAChangeGivesTheStartingIndex) {
  auto dialog = Open(36, 3);
  EXPECT_EQ(Run(*dialog, [&] { Click(*dialog, "replace"); }), QDialog::Accepted);
  // Effect 36 starts at index 35, and an untouched replace returns it.
  EXPECT_EQ(dialog->ChosenIndex(), 35);
}

TEST_F(EffectChooserTest, TypedTextLeavesTheChoiceAlone) {
  auto dialog = Open(7, 0);
  QLineEdit* edit = List(*dialog)->lineEdit();
  ASSERT_NE(edit, nullptr);
  const int result = Run(*dialog, [&] {
    Pick(*dialog, 12);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("whatever"));
    Click(*dialog, "preview");
    // Even the exact name of another effect, confirmed with Enter (which is OK), is no pick.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Duang"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Return has already accepted and hidden the dialog; the reject runs only if Enter did not
    // close it, and it would turn the result into Rejected.
    if (dialog->isVisible()) dialog->reject();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  // The choice stays at the picked 12, and the edit is back to effect 13's name, so typed text was
  // discarded.
  EXPECT_EQ(dialog->ChosenIndex(), 12);
  EXPECT_EQ(edit->text(), EffectName(13));
  EXPECT_EQ(previews, (std::vector<int>{12}));
}

TEST_F(EffectChooserTest, EscapeCancels) {
  auto dialog = Open(7, 0);
  EXPECT_EQ(Run(*dialog, [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); }), QDialog::Rejected);
}

TEST_F(EffectChooserTest, PreviewWithoutAListenerIsHarmless) {
  // With a null callback a preview click must do nothing harmful, and the choice stays at index 6
  // for effect 7.
  EffectChooser dialog(7, 0, nullptr);
  Button(dialog, "preview")->click();
  EXPECT_EQ(dialog.ChosenIndex(), 6);
}

}  // namespace
}  // namespace t6::panel
