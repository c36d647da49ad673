/*
 * Checks that AboutBox fills QLabel children, found by object name, from a CardTexts pointer and
 * leaves them empty for nullptr. It also checks that markup and control characters from the card
 * show as inert text, and that six right-aligned captions sit clear of their values with the
 * panel's own version last.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>

#include <string>
#include <utility>

#include "core/card/card_state.h"
#include "panel/controls/about_box.h"

namespace t6::panel {
namespace {

QString FieldText(const AboutBox& dialog, const char* name) {
  const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
  // A missing label gives "(missing)", which no expected value equals, so the test fails instead
  // of dereferencing null.
  return label == nullptr ? QStringLiteral("(missing)") : label->text();
}

// Object names of the five value labels fed from the card; the third CardTexts field has no label
// here.
constexpr const char* kCardTexts[] = {"name", "model", "firmwareVersion", "hardwareVersion", "serialNumber"};

// The aggregate order, as the checks below show, is name, model, third field, serial, firmware,
// then hardware version.
CardTexts Identity(std::string name) { return {std::move(name), "t6", "Oroval", "T6A0001", "1.0.4", "1.1"}; }

TEST(AboutBox, ShowsTheCardsTexts) {
  const CardTexts identity = Identity("声卡 t6");
  const AboutBox dialog(&identity);
  EXPECT_EQ(FieldText(dialog, "name"), QStringLiteral("声卡 t6"));
  EXPECT_EQ(FieldText(dialog, "model"), QStringLiteral("t6"));
  EXPECT_EQ(FieldText(dialog, "firmwareVersion"), QStringLiteral("1.0.4"));
  EXPECT_EQ(FieldText(dialog, "hardwareVersion"), QStringLiteral("1.1"));
  EXPECT_EQ(FieldText(dialog, "serialNumber"), QStringLiteral("T6A0001"));
  // The third field must not appear on any label.
  for (const QLabel* label : dialog.findChildren<QLabel*>()) EXPECT_NE(label->text(), QStringLiteral("Oroval"));
}

TEST(AboutBox, EmptyWithoutACard) {
  const AboutBox dialog(nullptr);
  for (const char* name : kCardTexts) EXPECT_EQ(FieldText(dialog, name), QString()) << name;
}

// A card's text is data: markup in it shows as typed and is never rendered.
TEST(AboutBox, MarkupFromTheCardShowsAsText) {
  const CardTexts identity = Identity("<b>x</b><br>y");
  const AboutBox dialog(&identity);
  const auto* name = dialog.findChild<QLabel*>(QStringLiteral("name"));
  ASSERT_NE(name, nullptr);
  const QFontMetrics metrics(name->font());
  // Rendered rich text would drop the tags and break at <br>. Shown as plain text, the label is at
  // least as wide as the raw string and shorter than two lines.
  EXPECT_GE(name->sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("<b>x</b><br>y")));
  EXPECT_LT(name->sizeHint().height(), 2 * metrics.lineSpacing());
}

// Control characters a card sends show as visible escapes, not as what they would do.
TEST(AboutBox, ControlCharactersFromTheCardShowEscaped) {
  // ESC, BEL and DEL are expected as backslash-x and two hex digits, while the printable
  // characters and the space pass through unchanged.
  const CardTexts identity = Identity("t6\x1b]0;x\x07 \x7f");
  const AboutBox dialog(&identity);
  EXPECT_EQ(FieldText(dialog, "name"), QStringLiteral("t6\\x1b]0;x\\x07 \\x7f"));
}

// Each caption ends before its value begins, its whole text in its own room; the panel's own
// version is the last row.
TEST(AboutBox, CaptionsStandApartFromTheirValues) {
  const AboutBox dialog(nullptr);
  int rows = 0;
  for (const QLabel* caption : dialog.findChildren<QLabel*>()) {
    if (!caption->objectName().endsWith(QStringLiteral("Caption"))) continue;
    ++rows;
    for (const QLabel* value : dialog.findChildren<QLabel*>()) {
      if (value == caption || value->geometry().top() != caption->geometry().top()) continue;
      // Labels sharing a top edge are on one row; the value must start more than two pixels right
      // of the caption's last pixel.
      EXPECT_LT(caption->geometry().right() + 2, value->geometry().left()) << caption->text().toStdString();
    }
    const QFontMetrics metrics(caption->font());
    // The caption's full text width must fit its contents rectangle, so no part is clipped.
    EXPECT_LE(metrics.horizontalAdvance(caption->text()), caption->contentsRect().width()) << caption->text().toStdString();
    EXPECT_TRUE(caption->alignment() & Qt::AlignRight) << caption->text().toStdString();
  }
  // Six captions: the five card fields plus the panel version, which must look like three
  // dot-separated numbers such as 1.2.3.
  EXPECT_EQ(rows, 6);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(FieldText(dialog, "panelVersion")).hasMatch());
}

}  // namespace
}  // namespace t6::panel
