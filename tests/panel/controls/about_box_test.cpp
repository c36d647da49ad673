#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>

#include <string>
#include <utility>

#include "core/link/card_identity.h"
#include "panel/controls/about_box.h"

namespace t6::panel {
namespace {

// Id 0: the panel's own version.
QString FieldText(const AboutBox& dialog, int id) {
  const QString name = id == 0 ? QStringLiteral("panelVersion") : QString::number(id);
  const auto* label = dialog.findChild<QLabel*>(name);
  return label == nullptr ? QStringLiteral("(missing)") : label->text();
}

CardIdentity Identity(std::string name) {
  CardIdentity identity;
  identity.texts = {std::move(name), "t6", "Oroval", "T6A0001", "1.0.4", "1.1"};
  return identity;
}

TEST(AboutDlg, ShowsTheCardsTextsFromGbk) {
  const CardIdentity identity = Identity("\xC9\xF9\xBF\xA8 t6");
  const AboutBox dialog(&identity);
  EXPECT_EQ(FieldText(dialog, 1052), QStringLiteral("声卡 t6"));
  EXPECT_EQ(FieldText(dialog, 1053), QStringLiteral("t6"));
  EXPECT_EQ(FieldText(dialog, 1054), QStringLiteral("1.0.4"));
  EXPECT_EQ(FieldText(dialog, 1055), QStringLiteral("1.1"));
  EXPECT_EQ(FieldText(dialog, 1056), QStringLiteral("T6A0001"));
  for (const QLabel* label : dialog.findChildren<QLabel*>()) EXPECT_NE(label->text(), QStringLiteral("Oroval"));
}

TEST(AboutDlg, EmptyWithoutACard) {
  const AboutBox dialog(nullptr);
  for (int id = 1052; id <= 1056; ++id) EXPECT_EQ(FieldText(dialog, id), QString()) << id;
}

// A card's text is data: markup in it shows as typed and is never rendered.
TEST(AboutDlg, MarkupFromTheCardShowsAsText) {
  const CardIdentity identity = Identity("<b>x</b><br>y");
  const AboutBox dialog(&identity);
  const auto* name = dialog.findChild<QLabel*>(QStringLiteral("1052"));
  ASSERT_NE(name, nullptr);
  const QFontMetrics metrics(name->font());
  EXPECT_GE(name->sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("<b>x</b><br>y")));
  EXPECT_LT(name->sizeHint().height(), 2 * metrics.lineSpacing());
}

// Control characters a card sends show as visible escapes, not as what they would do.
TEST(AboutDlg, ControlCharactersFromTheCardShowEscaped) {
  const CardIdentity identity = Identity("t6\x1b]0;x\x07 \x7f");
  const AboutBox dialog(&identity);
  EXPECT_EQ(FieldText(dialog, 1052), QStringLiteral("t6\\x1b]0;x\\x07 \\x7f"));
}

// Each caption ends before its value begins, its whole text in its own room; the panel's own
// version is the last row.
TEST(AboutDlg, CaptionsStandApartFromTheirValues) {
  const AboutBox dialog(nullptr);
  int rows = 0;
  for (const QLabel* caption : dialog.findChildren<QLabel*>()) {
    if (!caption->objectName().endsWith(QStringLiteral("Caption"))) continue;
    ++rows;
    for (const QLabel* value : dialog.findChildren<QLabel*>()) {
      if (value == caption || value->geometry().top() != caption->geometry().top()) continue;
      EXPECT_LT(caption->geometry().right() + 2, value->geometry().left()) << caption->text().toStdString();
    }
    const QFontMetrics metrics(caption->font());
    EXPECT_LE(metrics.horizontalAdvance(caption->text()), caption->contentsRect().width()) << caption->text().toStdString();
    EXPECT_TRUE(caption->alignment() & Qt::AlignRight) << caption->text().toStdString();
  }
  EXPECT_EQ(rows, 6);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(FieldText(dialog, 0)).hasMatch());
}

}  // namespace
}  // namespace t6::panel
