#pragma once

#include <QButtonGroup>
#include <QStringList>

#include "panel/fields/field_context.h"

namespace t6::panel {

// Checks the radio of `id`. An id that no radio stands for (the card allows a tenth preset) checks
// none, so that the window never shows a choice the card does not have.
void CheckOnly(QButtonGroup& group, int id);

// One radio for each value of a field (the scene, the electronic voice's key), from its least value
// on, each with the value as its id. A click sets the field on the card; the card's changes of the
// field check another.
class FieldChoice final : public QButtonGroup {
  Q_OBJECT

 public:
  // The radios lie on `page` for the layout to place, named "field.value" and captioned `captions`
  // or, without them, the table's names of the values. Until the card tells its choice, the first
  // one shows.
  FieldChoice(const FieldInfo& field, FieldContext context, QStringList captions, QWidget* page);

  const FieldInfo& Field() const { return field_; }

 private:
  void OnClicked(int value);
  void OnCardChanged(const CardState& state, const CardChanges& changes);
  void Show();

  const FieldInfo& field_;
  FieldContext context_;
};

}  // namespace t6::panel
