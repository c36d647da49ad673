#pragma once

#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/device/params.h"
#include "core/link/mfi.h"

namespace t6::panel::bus {

// Settings by field name, as the bus carries them (a{si}); the names are the core's field table's.
using FieldValues = QMap<QString, int>;

// One field of one record set to a new value.
struct FieldChange {
  RecordKind kind;
  const FieldInfo* field;
  std::uint8_t value;
};

// Why a request is turned down: the bus error's name and a message a person can read.
struct Refusal {
  QString error;
  QString message;
};

// The fields' names and values against the field table alone, whatever card is there; on success
// `changes` holds them in the table's terms.
std::optional<Refusal> CheckFieldValues(const FieldValues& fields, std::vector<FieldChange>& changes);

// The same fields against the card the engine talks to: a field its firmware lacks, or of a record
// it did not report in this link (a record is written whole, so the engine's zeros would go over
// the card's other settings).
std::optional<Refusal> CheckFieldsAgainstCard(std::span<const FieldChange> changes, const mfi& engine);

// Every field of every record the card reported in this link that its firmware has, with its value
// in the record bytes `bytes` gives for the record.
FieldValues ReportedSettings(const mfi& engine, const std::function<std::span<const std::uint8_t>(RecordKind)>& bytes);

}  // namespace t6::panel::bus
