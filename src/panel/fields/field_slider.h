#pragma once

#include <QSlider>

#include "panel/fields/field_context.h"

class QLabel;

namespace t6::panel {

// A slider over a field's range, with the label beside it that shows the value as a user reads it
// (the pitch -4..+4 for 0..8). Moving it sets the field on the card; the card's changes of the
// field move it.
class FieldSlider final : public QSlider {
  Q_OBJECT

 public:
  // Named after the field, its value label after it with ".value"; a screen reader names it by the
  // field's caption.
  FieldSlider(const FieldInfo& field, FieldContext context, Qt::Orientation orientation, QLabel& value, QWidget* parent);

 private:
  void OnValueChanged(int value);
  void OnCardChanged(const CardState& state, const CardChanges& changes);
  void Show();

  const FieldInfo& field_;
  FieldContext context_;
  QLabel& value_;
  bool showing_ = false;  // the card is moving it: not the user's change
};

}  // namespace t6::panel
