/*
 * Dumps a record's bytes to the trace in a fixed order for each kind, naming each byte by the
 * table's field at that byte position. A counter for each kind numbers the start and end lines and
 * advances after every dump.
 */
#include "panel/window/record_dump.h"

#include <cstdio>
#include <string>

namespace t6::panel {

namespace {

// The order the dump names the fields in, as byte positions; the names come from the record's
// field table.
constexpr std::uint8_t kReverbOrder[] = {0, 1, 3, 2};
constexpr std::uint8_t kAdvancedOrder[] = {0, 1, 2, 3, 4, 9, 5, 6, 7, 8, 10, 11, 12, 15, 13, 14, 16, 17, 18, 19, 20, 21};
constexpr std::uint8_t kTexiaoOrder[] = {0, 1, 2, 3, 4};

std::span<const std::uint8_t> DumpOrder(RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      return kReverbOrder;
    case RecordKind::kAdvanced:
      return kAdvancedOrder;
    case RecordKind::kTexiao:
      return kTexiaoOrder;
  }
  // Reached only for a kind the switch does not name; the empty order then prints just the start
  // and end lines.
  return {};
}

std::string Line(const char* format, int number) {
  char line[96];
  std::snprintf(line, sizeof line, format, number);
  return line;
}

}  // namespace

void RecordDumper::Dump(TraceSink& trace, const FieldTable& table, RecordKind kind, std::span<const std::uint8_t> bytes) {
  int& count = counts_[static_cast<std::size_t>(kind)];
  trace.WriteLine(Line("------------(%d start)---------------", count));
  const auto fields = table.InRecord(kind);
  for (const std::uint8_t byte : DumpOrder(kind)) {
    // Positions past the received bytes print as 0, so a short record still names every field: a
    // 3-byte advanced record shows each field from byte 3 onward as 0.
    const int value = byte < bytes.size() ? bytes[byte] : 0;
    trace.WriteLine(std::string(fields[byte].name) + "(" + std::to_string(value) + ")");
  }
  trace.WriteLine(Line("------------(%d end)---------------", count));
  ++count;
}

}  // namespace t6::panel
