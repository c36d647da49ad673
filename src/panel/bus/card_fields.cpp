/*
 * Turns the bus's name-to-value maps into the field table's settings and back. ToSettings looks
 * each name up and stops at the first unknown one, and ReportedSettings maps each reported field's
 * name to its value in the records.
 */
#include "panel/bus/card_fields.h"

#include "panel/bus/card_bus_names.h"

namespace t6::panel::bus {

namespace {

QString Name(const FieldInfo& field) {
  return QString::fromUtf8(field.name.data(), static_cast<qsizetype>(field.name.size()));
}

}  // namespace

// Scripts name fields as the Settings property does; the English aliases are t6ctl's own.
std::optional<Refusal> ToSettings(const FieldTable& table, const FieldValues& fields, std::vector<FieldSetting>& settings) {
  settings.clear();
  for (auto entry = fields.cbegin(); entry != fields.cend(); ++entry) {
    const std::string name = entry.key().toStdString();
    const FieldInfo* field = table.Find(name);
    // The field must also carry the looked-up name as its own. A field that Find returns under any
    // other name is refused like one not found, so only the table's names pass.
    if (field == nullptr || field->name != name) {
      return Refusal{kErrorInvalidValue, QStringLiteral("unknown field '%1'").arg(entry.key())};
    }
    settings.push_back({field, entry.value()});
  }
  return std::nullopt;
}

FieldValues ReportedSettings(const CardState& state) {
  FieldValues settings;
  for (const FieldInfo* field : state.ReportedFields()) settings.insert(Name(*field), state.records.ValueOf(*field));
  return settings;
}

}  // namespace t6::panel::bus
