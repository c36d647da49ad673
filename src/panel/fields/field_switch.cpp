/*
 * Binds a check box to an on/off field. Clicks send 1 or 0, and are traced when asked. Every
 * toggle, whether from a click or from the card, swaps the caption to the value's name once
 * NameValues has given names. Card changes to the field recheck it.
 */
#include "panel/fields/field_switch.h"

#include <string>

#include "panel/fields/field_names.h"

namespace t6::panel {

FieldSwitch::FieldSwitch(const FieldInfo& field, FieldContext context, QWidget* parent)
    : QCheckBox(FieldCaption(field), parent), field_(field), context_(context) {
  setObjectName(FieldName(field));
  // clicked fires only on the user's action, so Show's setChecked sends nothing back; toggled
  // fires on both, which is what the caption needs.
  connect(this, &QCheckBox::clicked, this, &FieldSwitch::OnClicked);
  connect(this, &QCheckBox::toggled, this, &FieldSwitch::NameValue);
  connect(&context.card, &PanelCard::changed, this, &FieldSwitch::OnCardChanged);
  Show();
}

void FieldSwitch::NameValues(QString off, QString on) {
  valueNames_ = {std::move(off), std::move(on)};
  // The names are applied to the current state at once rather than waiting for the next toggle.
  NameValue(isChecked());
}

void FieldSwitch::OnClicked(bool on) {
  if (traceClicks_) context_.trace.WriteLine(std::string(field_.name) + "(" + (on ? "1" : "0") + ")");
  SendToCard(context_, {{&field_, on ? 1 : 0}}, *this, [this] { Show(); });
}

void FieldSwitch::OnCardChanged(const CardState&, const CardChanges& changes) {
  if (Moves(changes, field_)) Show();
}

// Checking it from here tells no click: nothing goes back to the card.
void FieldSwitch::Show() {
  if (const std::optional<int> value = ShownValue(context_.card, field_)) setChecked(*value != 0);
}

void FieldSwitch::NameValue(bool on) {
  if (valueNames_) setText((*valueNames_)[on ? 1 : 0]);
}

}  // namespace t6::panel
