/*
 * Builds a fixed-size about dialog whose labels are placed from a table in dialog units, measured
 * from the dialog's own font once it is set to 9 points. Each table row makes one translated
 * caption label and one plain-text label filled from the card's identity text, converted from GBK
 * to UTF-8. With a null identity every text label stays empty. An OK button, the default, accepts
 * the dialog.
 */
#include "panel/controls/about_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <string>

#include "core/link/card_identity.h"
#include "core/net/text_encoding.h"
#include "panel/controls/dialog_units.h"

namespace t6::panel {

namespace {

// The point size the dialog's font is given before DialogUnits measures it, so every rectangle
// below scales with it.
constexpr int kFontPoints = 9;

// One row of the dialog: the caption marked for translation, the caption's object name, both
// rectangles in dialog units, a number used as the text label's object name, and the identity text
// that fills it.
struct Field {
  const char* caption;
  const char* captionName;
  QRect captionRect;
  int id;
  QRect textRect;
  CardIdentity::Id item;
};

// Caption and text rectangles in dialog units. The manufacturer is not shown.
const Field kFields[] = {
    {QT_TR_NOOP("名字："), "nameCaption", {28, 16, 22, 8}, 1052, {49, 16, 146, 8}, CardIdentity::kName},
    {QT_TR_NOOP("型号："), "modelCaption", {28, 29, 22, 8}, 1053, {49, 29, 147, 8}, CardIdentity::kModel},
    {QT_TR_NOOP("软件版本："), "firmwareVersionCaption", {15, 42, 35, 8}, 1054, {49, 42, 152, 8}, CardIdentity::kFirmwareVersion},
    {QT_TR_NOOP("硬件版本："), "hardwareVersionCaption", {15, 55, 35, 8}, 1055, {49, 55, 157, 8}, CardIdentity::kHardwareVersion},
    {QT_TR_NOOP("序列号："), "serialNumberCaption", {22, 68, 28, 8}, 1056, {49, 68, 131, 8}, CardIdentity::kSerialNumber},
};

// Converts a dialog-unit rectangle to pixels through DialogUnits::Rect, which scales position and
// size separately.
QRect Scaled(const DialogUnits& units, const QRect& rect) {
  return units.Rect(rect.x(), rect.y(), rect.width(), rect.height());
}

// A null identity gives an empty QString; otherwise the chosen text is taken as GBK and converted
// to UTF-8 before it becomes a QString.
QString CardText(const CardIdentity* identity, CardIdentity::Id item) {
  if (identity == nullptr) return {};
  return QString::fromStdString(GbkToUtf8(identity->texts[item]));
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  return label;
}

}  // namespace

// The font is set before DialogUnits is built from it, because every size below is derived from
// that measurement, starting with the 221 by 121 unit fixed size.
CAboutDlg::CAboutDlg(const CardIdentity* identity, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("关于Ventra面板"));
  QFont dialogFont = font();
  dialogFont.setPointSize(kFontPoints);
  setFont(dialogFont);
  const DialogUnits units(dialogFont);
  setFixedSize(units.Size(221, 121));

  // The pixmap is taken at the icon label's scaled size, so it matches the label's size in pixels.
  const QRect iconRect = units.Rect(14, 91, 20, 20);
  auto* icon = MakeLabel(this, {}, iconRect);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setPixmap(windowIcon().pixmap(iconRect.size()));

  for (const Field& field : kFields) {
    // tr translates the QT_TR_NOOP literal at run time, in this dialog's translation context.
    auto* caption = MakeLabel(this, tr(field.caption), Scaled(units, field.captionRect));
    caption->setObjectName(QString::fromLatin1(field.captionName));
    auto* text = MakeLabel(this, {}, Scaled(units, field.textRect));
    // The text label is named by its number, for example 1052 for the name.
    text->setObjectName(QString::number(field.id));
    // The card's texts are shown as they are; markup in them is not interpreted.
    text->setTextFormat(Qt::PlainText);
    text->setText(CardText(identity, field.item));
  }

  // Named "1"; being the default button, Enter accepts the dialog.
  auto* ok = new QPushButton(tr("确定"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setGeometry(units.Rect(164, 97, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace t6::panel
