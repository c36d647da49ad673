#pragma once

#include <QObject>

#include <vector>

#include "panel/fields/field_context.h"

namespace t6::panel {

class RoundButton;

// The round buttons of the host effects, one for each effect field, showing the name of the effect
// it holds. A click opens the chooser, whose preview the card plays and whose choice sets the field
// on the card; the card's changes of a field rename its button.
class EffectButtons final : public QObject {
  Q_OBJECT

 public:
  // `fields` in the places the chooser names: left, top, right, bottom. The buttons lie on `page`
  // for the layout to place, each named after its field.
  EffectButtons(std::vector<const FieldInfo*> fields, FieldContext context, QWidget* page);

  int Count() const { return static_cast<int>(buttons_.size()); }
  RoundButton* Button(int place) const { return buttons_[static_cast<std::size_t>(place)]; }
  const FieldInfo& Field(int place) const { return *fields_[static_cast<std::size_t>(place)]; }
  // The chooser's preview of list entry `index` (0..35): the card plays that effect.
  void Preview(int index);

 private:
  void OnClicked(int place);
  void Choose(int place, int chosenIndex);
  void OnCardChanged(const CardState& state, const CardChanges& changes);
  void Show(int place);

  std::vector<const FieldInfo*> fields_;
  std::vector<RoundButton*> buttons_;
  FieldContext context_;
};

}  // namespace t6::panel
