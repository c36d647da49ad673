#include "panel/controls/effect_chooser.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstddef>
#include <utility>

#include "panel/controls/dialog_units.h"
#include "panel/controls/effect_names.h"

namespace t6::panel {

namespace {

constexpr int kFontPoints = 8;

QString PositionName(int buttonIndex) {
  return TranslatedEffectText(kEffectPositions[static_cast<std::size_t>(buttonIndex)]);
}

QString Prompt(int buttonIndex) {
  return EffectChooser::tr("请选择 %1 按键需要替换的主持特效：").arg(PositionName(buttonIndex));
}

QPushButton* MakeButton(QWidget* parent, const QString& id, const QString& text, const QRect& geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(id);
  button->setGeometry(geometry);
  return button;
}

}  // namespace

EffectChooser::EffectChooser(int effectNumber, int buttonIndex, std::function<void(int index)> preview, QWidget* parent)
    : QDialog(parent), preview_(std::move(preview)) {
  if (buttonIndex < 0 || buttonIndex >= kEffectPositionCount) buttonIndex = 0;
  if (effectNumber < 1 || effectNumber > kEffectCount) effectNumber = 1;
  BuildControls(buttonIndex);
  selection_ = effectNumber - 1;
  list_->setCurrentIndex(selection_);
  connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && !editFinishing_) selection_ = index;
  });
}

// Only a pick from the list counts: text typed into the edit field never changes the choice. The
// combo box itself makes a typed item name current when editing finishes; its handler runs
// between the two handlers connected here, which ignore that change and then show the picked
// item again, so the field never shows anything but what OK would give.
void EffectChooser::BuildList(const DialogUnits& units) {
  list_ = new QComboBox(this);
  list_->setObjectName(QStringLiteral("list"));
  auto* edit = new QLineEdit(list_);
  connect(edit, &QLineEdit::editingFinished, this, [this] { editFinishing_ = true; });
  list_->setLineEdit(edit);
  connect(edit, &QLineEdit::editingFinished, this, [this] {
    editFinishing_ = false;
    list_->setCurrentIndex(selection_);
    list_->setEditText(list_->itemText(selection_));
  });
  list_->setInsertPolicy(QComboBox::NoInsert);
  list_->setCompleter(nullptr);
  for (int number = 1; number <= kEffectCount; ++number) list_->addItem(EffectName(number));
  // The layout's height is that of the dropped list; the closed box is as tall as its font needs.
  list_->setGeometry(units.X(101), units.Y(45), units.X(108), list_->sizeHint().height());
}

void EffectChooser::BuildControls(int buttonIndex) {
  setWindowTitle(tr("主持特效编辑"));
  const DialogUnits units = UseDialogFont(*this, kFontPoints);
  setFixedSize(units.Size(309, 103));

  auto* prompt = new QLabel(Prompt(buttonIndex), this);
  prompt->setObjectName(QStringLiteral("prompt"));
  prompt->setGeometry(units.Rect(20, 18, 191, 11));

  BuildList(units);

  auto* preview = MakeButton(this, QStringLiteral("preview"), tr("试听"), units.Rect(41, 72, 50, 24));
  auto* replace = MakeButton(this, QStringLiteral("replace"), tr("替换"), units.Rect(129, 72, 50, 24));
  auto* cancel = MakeButton(this, QStringLiteral("cancel"), tr("取消"), units.Rect(217, 72, 50, 24));
  replace->setDefault(true);
  connect(preview, &QPushButton::clicked, this, &EffectChooser::Preview);
  connect(replace, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The card plays whatever is picked now, confirmed or not.
void EffectChooser::Preview() {
  if (preview_) preview_(list_->currentIndex());
}

}  // namespace t6::panel
