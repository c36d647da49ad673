#pragma once

#include <QCheckBox>

#include <array>
#include <optional>

#include "panel/fields/field_context.h"

namespace t6::panel {

// A check box for a field that is on or off, captioned by the field. A click sets the field on
// the card; the card's changes of the field check or clear it.
class FieldSwitch final : public QCheckBox {
  Q_OBJECT

 public:
  FieldSwitch(const FieldInfo& field, FieldContext context, QWidget* parent);

  const FieldInfo& Field() const { return field_; }
  // Captions that name the value it is set to (off, then on) in place of the field's caption.
  void NameValues(QString off, QString on);
  // Each click is written to the trace as "name(value)".
  void TraceClicks() { traceClicks_ = true; }

 private:
  void OnClicked(bool on);
  void OnCardChanged(const CardState& state, const CardChanges& changes);
  void Show();
  void NameValue(bool on);

  const FieldInfo& field_;
  FieldContext context_;
  std::optional<std::array<QString, 2>> valueNames_;
  bool traceClicks_ = false;
};

}  // namespace t6::panel
