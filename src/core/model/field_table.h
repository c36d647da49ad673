#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/model/params.h"

namespace t6 {

// One model of card as its fields tell it: the records it has, each field of them (FieldInfo:
// its place, range, check, names, control and the firmware it needs), and what follows from them.
// A front reads the fields of the card it shows from the table the Card hands out (Card::Table).
class FieldTable {
 public:
  // `records`: the records the model has, in the order a parameter reply carries them; `fields`:
  // each record's fields in byte order, indexed by RecordKind; `effectButtons`: the fields the
  // card's effect buttons set, in the order of their places (left, top, right, bottom).
  constexpr FieldTable(std::span<const RecordKind> records, std::array<std::span<const FieldInfo>, 3> fields,
                       std::span<const FieldInfo> effectButtons)
      : records_(records), fields_(fields), effectButtons_(effectButtons) {}

  std::span<const RecordKind> Records() const { return records_; }
  // The fields of a record in byte order; none for a record the model lacks.
  std::span<const FieldInfo> InRecord(RecordKind kind) const { return fields_[static_cast<std::size_t>(kind)]; }
  // A field by its card name or its English alias; null for neither.
  const FieldInfo* Find(std::string_view name) const;
  std::span<const FieldInfo> EffectButtons() const { return effectButtons_; }

  // How many bytes of a record firmware of `firmwareNumber` knows: up to the last of its fields
  // that firmware has (older firmware knows the settings record only up to `guobiao`).
  std::size_t KnownLength(RecordKind kind, std::optional<int> firmwareNumber) const;
  // 0, or the check code of the first field out of range, fields tested in the order of their
  // codes (-1 first). Fields with a code below `lowestCode` are not looked at.
  int Validate(RecordKind kind, std::span<const std::uint8_t> bytes, int lowestCode) const;

 private:
  std::span<const RecordKind> records_;
  std::array<std::span<const FieldInfo>, 3> fields_;
  std::span<const FieldInfo> effectButtons_;
};

}  // namespace t6
