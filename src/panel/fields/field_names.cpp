/*
 * Turns a field's table strings into Qt text: the label is translated in the FieldCaptions
 * context, and the card name is converted as UTF-8.
 */
#include "panel/fields/field_names.h"

#include <QCoreApplication>

#include <string>

namespace t6::panel {

QString FieldCaption(const FieldInfo& field) {
  return QCoreApplication::translate("t6::panel::FieldCaptions", std::string(field.label).c_str());
}

QString FieldName(const FieldInfo& field) {
  return QString::fromUtf8(field.name.data(), static_cast<qsizetype>(field.name.size()));
}

}  // namespace t6::panel
