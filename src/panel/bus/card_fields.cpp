#include "panel/bus/card_fields.h"

#include "core/net/text_encoding.h"
#include "panel/bus/card_bus_names.h"

namespace t6::panel::bus {

namespace {

constexpr RecordKind kKinds[] = {RecordKind::kReverb, RecordKind::kAdvanced, RecordKind::kTexiao};

struct FieldRef {
  RecordKind kind;
  const FieldInfo* field;
};

std::optional<FieldRef> FindField(const QString& name) {
  const std::string wanted = name.toStdString();
  for (const RecordKind kind : kKinds) {
    for (const FieldInfo& field : RecordFields(kind)) {
      if (field.name == wanted) return FieldRef{kind, &field};
    }
  }
  return std::nullopt;
}

QString Name(const FieldInfo& field) {
  return QString::fromUtf8(field.name.data(), static_cast<qsizetype>(field.name.size()));
}

// Reverb settings come with the second parameter reply format; noise reduction with the long
// settings record.
bool FirmwareHas(const mfi& engine, RecordKind kind, const FieldInfo& field) {
  if (kind == RecordKind::kReverb) return engine.FirmwareVersionAbove(kVersionReplyFormat2);
  if (kind != RecordKind::kAdvanced || engine.FirmwareVersionAbove(kVersionFullAdvanced)) return true;
  return field.byte < kAdvancedParamsShortLength;
}

}  // namespace

std::optional<Refusal> CheckFieldValues(const FieldValues& fields, std::vector<FieldChange>& changes) {
  if (fields.isEmpty()) return Refusal{kErrorInvalidValue, QStringLiteral("no field given")};
  changes.clear();
  for (auto entry = fields.cbegin(); entry != fields.cend(); ++entry) {
    const auto found = FindField(entry.key());
    if (!found) return Refusal{kErrorInvalidValue, QStringLiteral("unknown field '%1'").arg(entry.key())};
    const FieldInfo& field = *found->field;
    if (entry.value() < field.min || entry.value() > field.max) {
      return Refusal{kErrorInvalidValue, QStringLiteral("bad value %1 for %2: the range is %3..%4")
                                             .arg(entry.value())
                                             .arg(entry.key())
                                             .arg(field.min)
                                             .arg(field.max)};
    }
    changes.push_back({found->kind, found->field, static_cast<std::uint8_t>(entry.value())});
  }
  return std::nullopt;
}

std::optional<Refusal> CheckFieldsAgainstCard(std::span<const FieldChange> changes, const mfi& engine) {
  for (const FieldChange& change : changes) {
    const FieldInfo& field = *change.field;
    if (FirmwareHas(engine, change.kind, field)) continue;
    return Refusal{kErrorInvalidValue, QStringLiteral("%1 is not known to firmware %2")
                                           .arg(Name(field), QString::fromStdString(GbkToUtf8(engine.Identity().firmwareVersion())))};
  }
  for (const FieldChange& change : changes) {
    if (engine.RecordReceived(change.kind)) continue;
    return Refusal{kErrorNotReported, QStringLiteral("the card did not report the record that holds %1; nothing was sent")
                                          .arg(Name(*change.field))};
  }
  return std::nullopt;
}

FieldValues ReportedSettings(const mfi& engine, const std::function<std::span<const std::uint8_t>(RecordKind)>& bytes) {
  FieldValues settings;
  for (const RecordKind kind : kKinds) {
    if (!engine.RecordReceived(kind)) continue;
    const std::span<const std::uint8_t> record = bytes(kind);
    for (const FieldInfo& field : RecordFields(kind)) {
      if (FirmwareHas(engine, kind, field)) settings.insert(Name(field), record[field.byte]);
    }
  }
  return settings;
}

}  // namespace t6::panel::bus
