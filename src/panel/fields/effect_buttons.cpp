/*
 * Creates one round button per effect field and keeps each caption on the effect name the card
 * shows for that field. A click opens a modal chooser that starts from the field's pending value,
 * and its previews are played on the card. An accepted choice is traced, shown at once and sent.
 * When the set ends, the caption is redrawn from what the card then holds.
 */
#include "panel/fields/effect_buttons.h"

#include <string>

#include "panel/controls/effect_chooser.h"
#include "panel/controls/effect_names.h"
#include "panel/controls/round_button.h"
#include "panel/fields/field_names.h"

namespace t6::panel {

EffectButtons::EffectButtons(std::vector<const FieldInfo*> fields, FieldContext context, QWidget* page)
    : QObject(page), fields_(std::move(fields)), context_(context) {
  for (int place = 0; place < static_cast<int>(fields_.size()); ++place) {
    auto* button = new RoundButton(page);
    button->setObjectName(FieldName(Field(place)));
    connect(button, &QAbstractButton::clicked, this, [this, place] { OnClicked(place); });
    buttons_.push_back(button);
    Show(place);
  }
  connect(&context.card, &PanelCard::changed, this, &EffectButtons::OnCardChanged);
}

void EffectButtons::Preview(int index) {
  // Indices outside 0..kEffectCount-1 play nothing; the card numbers effects from 1, so index 0
  // plays effect 1.
  if (index < 0 || index >= kEffectCount) return;
  context_.card.Get().PlayEffect(index + 1, {});
}

void EffectButtons::OnClicked(int place) {
  EffectChooser chooser(context_.card.Get().PendingValue(Field(place)), place, [this](int index) { Preview(index); },
                        Button(place)->window());
  if (chooser.exec() != QDialog::Accepted) return;
  Choose(place, chooser.ChosenIndex());
}

void EffectButtons::Choose(int place, int chosenIndex) {
  // Chooser entries count from 0 and effects from 1: entry 4 becomes effect 5.
  const int effect = chosenIndex + 1;
  context_.trace.WriteLine("select(" + std::to_string(effect) + ")");
  const FieldInfo& field = Field(place);
  // The select line is traced even when the choice equals the pending value; in that case nothing
  // is renamed or sent.
  if (effect == context_.card.Get().PendingValue(field)) return;
  Button(place)->setText(EffectName(effect));
  // The caption changes before the set ends; the callback then redraws it from the card's value,
  // and it does not run once this object is gone.
  SendToCard(context_, {{&field, effect}}, *this, [this, place] { Show(place); });
}

void EffectButtons::OnCardChanged(const CardState&, const CardChanges& changes) {
  for (int place = 0; place < Count(); ++place) {
    if (Moves(changes, Field(place))) Show(place);
  }
}

void EffectButtons::Show(int place) {
  if (const std::optional<int> effect = ShownValue(context_.card, Field(place))) Button(place)->setText(EffectName(*effect));
}

}  // namespace t6::panel
