#include "panel/controls/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <string>

#include "core/base/visible_text.h"
#include "core/card/card_state.h"
#include "panel/controls/dialog_units.h"

namespace t6::panel {

namespace {

constexpr int kFontPoints = 9;

// A row's value is named `name` and its caption after it, "nameCaption".
struct Field {
  const char* caption;
  const char* name;
  int top;
  std::string CardTexts::*text;
};

// One row each, 13 dialog units apart. The manufacturer is not shown.
const Field kFields[] = {
    {QT_TR_NOOP("名字："), "name", 16, &CardTexts::name},
    {QT_TR_NOOP("型号："), "model", 29, &CardTexts::model},
    {QT_TR_NOOP("软件版本："), "firmwareVersion", 42, &CardTexts::firmwareVersion},
    {QT_TR_NOOP("硬件版本："), "hardwareVersion", 55, &CardTexts::hardwareVersion},
    {QT_TR_NOOP("序列号："), "serialNumber", 68, &CardTexts::serialNumber},
};
constexpr int kPanelVersionTop = 81;

// Captions end flush right, a gap before their values, so that no caption runs into its value in
// either language.
QRect CaptionRect(const DialogUnits& units, int top) { return units.Rect(4, top, 55, 8); }
QRect ValueRect(const DialogUnits& units, int top) { return units.Rect(62, top, 152, 8); }

QString CardText(const CardTexts* identity, std::string CardTexts::*text) {
  if (identity == nullptr) return {};
  return QString::fromStdString(VisibleText(identity->*text));
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  return label;
}

// A caption and its value, the value shown as it is: markup in a card's text is not interpreted.
void MakeRow(QWidget* parent, const DialogUnits& units, int top, const QString& caption, const char* name,
             const QString& value) {
  auto* label = MakeLabel(parent, caption, CaptionRect(units, top));
  label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* text = MakeLabel(parent, {}, ValueRect(units, top));
  text->setObjectName(QString::fromLatin1(name));
  text->setTextFormat(Qt::PlainText);
  text->setText(value);
}

}  // namespace

AboutBox::AboutBox(const CardTexts* identity, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("关于Ventra面板"));
  const DialogUnits units = UseDialogFont(*this, kFontPoints);
  setFixedSize(units.Size(221, 121));

  const QRect iconRect = units.Rect(14, 91, 20, 20);
  auto* icon = MakeLabel(this, {}, iconRect);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setPixmap(windowIcon().pixmap(iconRect.size()));

  for (const Field& field : kFields) {
    MakeRow(this, units, field.top, tr(field.caption), field.name, CardText(identity, field.text));
  }
  MakeRow(this, units, kPanelVersionTop, tr("面板版本："), "panelVersion", QStringLiteral(T6_PROGRAM_VERSION));

  auto* ok = new QPushButton(tr("确定"), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setGeometry(units.Rect(164, 97, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace t6::panel
