#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/device/params.h"

namespace t6::ctl {

// The card's three records as one set, in record order: reverb, settings, effects.
struct CardRecords {
  ReverbParams reverb{};
  AdvancedParams advanced{};
  TexiaoParams texiao{};
};

inline constexpr RecordKind kRecordKinds[] = {RecordKind::kReverb, RecordKind::kAdvanced, RecordKind::kTexiao};

// Which of the three records, indexed by RecordKind.
using RecordSet = std::array<bool, 3>;

// What a user calls the record: "reverb settings", "settings", "effect settings".
std::string_view RecordTitle(RecordKind kind);

struct FieldRef {
  RecordKind kind;
  const FieldInfo* field;
};

std::optional<FieldRef> FindField(std::string_view name);

// One FIELD=VALUE of the command line, checked against the field's range.
struct Assignment {
  FieldRef target;
  std::uint8_t value;
};

// Parses "FIELD=VALUE"; on failure returns nothing and says why in `error`.
std::optional<Assignment> ParseAssignment(std::string_view text, std::string& error);

void Apply(const Assignment& assignment, CardRecords& records);

// The fields of the records in `shown`; `advancedLength` is how much of the settings record the
// card knows (18 or 22 bytes).
std::string FormatLines(const CardRecords& records, const RecordSet& shown, std::size_t advancedLength);
std::string FormatJson(const CardRecords& records, const RecordSet& shown, std::size_t advancedLength);

}  // namespace t6::ctl
