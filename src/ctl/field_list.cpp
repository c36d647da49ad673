/*
 * Describes every known field for the fields command, either as an aligned text table or as a JSON
 * array. Both walk AllFields in the same order and share RecordId and FirmwareAbove, so a field's
 * record and firmware requirement read the same in each form.
 */
#include "ctl/field_list.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ctl/record_text.h"

namespace t6::ctl {

namespace {

std::string_view RecordId(RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      return "reverb";
    case RecordKind::kAdvanced:
      return "settings";
    case RecordKind::kTexiao:
      return "effects";
  }
  // Reached only for a kind outside the switch; the empty name then fills the RECORD column.
  return {};
}

std::string FirmwareColumn(const FieldRef& target) {
  const int above = FirmwareAbove(target);
  // A FirmwareAbove of 0 means any firmware has the field; otherwise the column reads the version
  // text followed by +.
  return above == 0 ? "any" : FirmwareAboveText(above) + "+";
}

using Row = std::array<std::string, 6>;

Row RowOf(const FieldRef& target) {
  const FieldInfo& field = *target.field;
  return {std::string(field.name), std::string(field.alias), RangeText(field), std::string(RecordId(target.kind)),
          FirmwareColumn(target), std::string(field.meaning)};
}

std::string Line(const Row& row, const std::array<std::size_t, 6>& widths) {
  std::string line;
  for (std::size_t column = 0; column + 1 < row.size(); ++column) {
    // Every column but the last is padded to its widest cell plus two spaces: with a width of 5,
    // the cell ALIAS gets two spaces and a 3-character cell gets four. The last column is left
    // unpadded.
    line += row[column] + std::string(widths[column] + 2 - row[column].size(), ' ');
  }
  return line + row.back() + "\n";
}

}  // namespace

std::string FieldTable() {
  std::vector<Row> rows = {{"FIELD", "ALIAS", "RANGE", "RECORD", "FIRMWARE", "MEANING"}};
  for (const FieldRef& target : AllFields()) rows.push_back(RowOf(target));
  std::array<std::size_t, 6> widths{};
  for (const Row& row : rows) {
    // The header row counts toward the widths, so no column is narrower than its title.
    for (std::size_t column = 0; column < row.size(); ++column) widths[column] = std::max(widths[column], row[column].size());
  }
  std::string text;
  for (const Row& row : rows) text += Line(row, widths);
  return text;
}

Json::Value FieldList() {
  Json::Value list(Json::arrayValue);
  for (const FieldRef& target : AllFields()) {
    const FieldInfo& field = *target.field;
    Json::Value entry(Json::objectValue);
    entry["name"] = std::string(field.name);
    entry["alias"] = std::string(field.alias);
    entry["min"] = field.min;
    entry["max"] = field.max;
    entry["record"] = std::string(RecordId(target.kind));
    const int above = FirmwareAbove(target);
    entry["firmware"] = above == 0 ? Json::Value() : Json::Value(FirmwareAboveText(above));
    entry["meaning"] = std::string(field.meaning);
    list.append(entry);
  }
  return list;
}

}  // namespace t6::ctl
