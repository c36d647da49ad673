/*
 * Gives the card's three records byte access by kind, and lists which fields the card has
 * reported. One template serves both Bytes overloads, so ValueOf's reads and the writes into a
 * record both go through the same switch.
 */
#include "core/card/card_state.h"

#include "core/model/ventra_t6.h"

namespace t6 {

namespace {

// The bytes of one record of the set, writable when the set is.
template <typename Records>
auto BytesOf(RecordKind kind, Records& records) -> decltype(RecordBytes(records.reverb)) {
  switch (kind) {
    case RecordKind::kReverb:
      return RecordBytes(records.reverb);
    case RecordKind::kAdvanced:
      return RecordBytes(records.advanced);
    case RecordKind::kTexiao:
      return RecordBytes(records.texiao);
  }
  return {};
}

}  // namespace

const FieldTable& DefaultTable() { return VentraT6Table(); }

std::span<const std::uint8_t> CardRecords::Bytes(RecordKind kind) const { return BytesOf(kind, *this); }
std::span<std::uint8_t> CardRecords::Bytes(RecordKind kind) { return BytesOf(kind, *this); }

// Walks the table one record at a time, so fields come out in record order and then table order.
// Fields are skipped if their record was not sent in this link or the firmware lacks them.
std::vector<const FieldInfo*> CardState::ReportedFields() const {
  std::vector<const FieldInfo*> fields;
  for (const RecordKind kind : table->Records()) {
    for (const FieldInfo& field : table->InRecord(kind)) {
      if (Reported(field)) fields.push_back(&field);
    }
  }
  return fields;
}

}  // namespace t6
