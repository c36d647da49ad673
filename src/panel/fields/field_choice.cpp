/*
 * Makes one radio per caption, with ids counting up from the field's min, and checks the first
 * until the card's value is known. Each clicked id is sent as the field's value. The radios are
 * rechecked from the card's value after the set ends and after any change that moves the field.
 */
#include "panel/fields/field_choice.h"

#include <QRadioButton>

#include "panel/fields/field_names.h"

namespace t6::panel {

namespace {

QStringList ValueNames(const FieldInfo& field) {
  QStringList names;
  for (const std::string_view name : field.valueNames) {
    names.push_back(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  return names;
}

}  // namespace

void CheckOnly(QButtonGroup& group, int id) {
  if (QAbstractButton* button = group.button(id)) {
    button->setChecked(true);
    return;
  }
  QAbstractButton* checked = group.checkedButton();
  if (!checked) return;
  // An exclusive group does not let its checked button be cleared, so exclusivity is lifted just
  // for the uncheck and then restored.
  group.setExclusive(false);
  checked->setChecked(false);
  group.setExclusive(true);
}

FieldChoice::FieldChoice(const FieldInfo& field, FieldContext context, QStringList captions, QWidget* page)
    : QButtonGroup(page), field_(field), context_(context) {
  // Without captions, the table's value names give both the number of radios and their text.
  if (captions.isEmpty()) captions = ValueNames(field);
  for (int i = 0; i < captions.size(); ++i) {
    auto* radio = new QRadioButton(captions[i], page);
    // For a field with min 1, the third radio gets id 3 and the object name "field.3".
    radio->setObjectName(FieldName(field) + u'.' + QString::number(field.min + i));
    addButton(radio, field.min + i);
  }
  button(field.min)->setChecked(true);
  connect(this, &QButtonGroup::idClicked, this, &FieldChoice::OnClicked);
  connect(&context.card, &PanelCard::changed, this, &FieldChoice::OnCardChanged);
  Show();
}

void FieldChoice::OnClicked(int value) { SendToCard(context_, {{&field_, value}}, *this, [this] { Show(); }); }

void FieldChoice::OnCardChanged(const CardState&, const CardChanges& changes) {
  if (Moves(changes, field_)) Show();
}

void FieldChoice::Show() {
  if (const std::optional<int> value = ShownValue(context_.card, field_)) CheckOnly(*this, *value);
}

}  // namespace t6::panel
