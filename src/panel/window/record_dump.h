#pragma once

#include <array>
#include <span>

#include "core/base/trace_sink.h"
#include "core/card/card_state.h"

namespace t6::panel {

// Writes received records to the trace, one field per line between numbered start and end
// lines, the fields named as the card's table has them; each record kind keeps its own count.
class RecordDumper {
 public:
  void Dump(TraceSink& trace, const FieldTable& table, RecordKind kind, std::span<const std::uint8_t> bytes);

 private:
  std::array<int, 3> counts_{};
};

}  // namespace t6::panel
