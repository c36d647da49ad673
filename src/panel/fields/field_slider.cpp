#include "panel/fields/field_slider.h"

#include <QLabel>

#include "panel/fields/field_names.h"

namespace t6::panel {

FieldSlider::FieldSlider(const FieldInfo& field, FieldContext context, Qt::Orientation orientation, QLabel& value,
                         QWidget* parent)
    : QSlider(orientation, parent), field_(field), context_(context), value_(value) {
  setObjectName(FieldName(field));
  value.setObjectName(FieldName(field) + QStringLiteral(".value"));
  setAccessibleName(FieldCaption(field));
  setRange(field.min, field.max);
  setTickPosition(QSlider::NoTicks);
  setPageStep(1);
  // Qt's own way up: the highest value at the top, and the fill rising from the bottom, so that a
  // fuller bar is a louder level; the keys and the wheel follow the picture.
  connect(this, &QSlider::valueChanged, this, &FieldSlider::OnValueChanged);
  connect(&context.card, &PanelCard::changed, this, &FieldSlider::OnCardChanged);
  Show();
}

// The label follows the thumb at once, whatever the card is still busy with.
void FieldSlider::OnValueChanged(int value) {
  value_.setNum(value + field_.shownOffset);
  if (showing_) return;
  SendToCard(context_, {{&field_, value}}, *this, [this] { Show(); });
}

void FieldSlider::OnCardChanged(const CardState&, const CardChanges& changes) {
  if (Moves(changes, field_)) Show();
}

void FieldSlider::Show() {
  const std::optional<int> value = ShownValue(context_.card, field_);
  if (!value) return;
  showing_ = true;
  setValue(*value);
  showing_ = false;
  value_.setNum(*value + field_.shownOffset);
}

}  // namespace t6::panel
