/*
 * Lists every field for the user, as an aligned text table or as a JSON array. Both walk AllFields
 * in record order and share helpers: RecordId names the record, FirmwareAbove and
 * FirmwareAboveText give the firmware needed, and WindowScaleNames gives the window's names.
 * FieldTable builds every row, header first, and sizes each column to its widest cell before
 * writing any line. FieldList builds one object per field, with null where a field has no caption,
 * firmware need or window reading.
 */
#include "ctl/text/field_list.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ctl/text/record_text.h"

namespace t6::ctl {

namespace {

// Short record ids, worded differently from RecordTitle, used in the RECORD column and under the
// "record" key.
std::string_view RecordId(RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      return "reverb";
    case RecordKind::kAdvanced:
      return "settings";
    case RecordKind::kTexiao:
      return "effects";
  }
  return {};
}

std::string FirmwareColumn(const FieldRef& target) {
  const int above = FirmwareAbove(target);
  // For example, 103 gives "1.0.4+", and 0 gives "any".
  return above == 0 ? "any" : FirmwareAboveText(above) + "+";
}

constexpr std::size_t kColumns = 8;
using Row = std::array<std::string, kColumns>;

// The names that read the field as the window shows it, where that differs from the card's
// number: its alias and its caption (the pitch's are one).
std::vector<std::string> WindowScaleNames(const FieldInfo& field) {
  // A field with no offset reads the same in the window as on the card, so it has no window names
  // and ValuesColumn falls back to its value names.
  if (field.shownOffset == 0) return {};
  std::vector<std::string> names{std::string(field.alias)};
  // The caption is added only when it exists and differs from the alias, so one name is never
  // listed twice.
  if (const std::string caption = CaptionName(field.englishCaption); !caption.empty() && caption != field.alias) {
    names.push_back(caption);
  }
  return names;
}

// What else the field takes: its value names, or the window's reading and the names it goes by.
std::string ValuesColumn(const FieldInfo& field) {
  const std::vector<std::string> names = WindowScaleNames(field);
  if (names.empty()) return ValueNamesText(field);
  // The range is taken with the window scale asked for, then followed by the names that read it,
  // such as " as ALIAS or CAPTION".
  std::string text = RangeText(NamedField{&field, true}) + " as";
  for (std::size_t at = 0; at < names.size(); ++at) text += (at == 0 ? " " : " or ") + names[at];
  return text;
}

std::string CaptionColumn(const FieldInfo& field) {
  return field.englishCaption.empty() ? "-" : CaptionName(field.englishCaption);
}

Row RowOf(const FieldRef& target) {
  const FieldInfo& field = *target.field;
  return {std::string(field.name), std::string(field.alias), CaptionColumn(field), RangeText(field),
          std::string(RecordId(target.kind)), FirmwareColumn(target), std::string(field.meaning), ValuesColumn(field)};
}

std::string Line(const Row& row, const std::array<std::size_t, kColumns>& widths) {
  std::string line;
  // Every column except the last is padded to its width plus two spaces. The widths are maxima
  // over all rows, so the subtraction cannot go below zero.
  for (std::size_t column = 0; column + 1 < row.size(); ++column) {
    line += row[column] + std::string(widths[column] + 2 - row[column].size(), ' ');
  }
  line += row.back();
  // Trims the padding left when the last cells are short or empty.
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

}  // namespace

std::string FieldTable() {
  std::vector<Row> rows = {{"FIELD", "ALIAS", "CAPTION", "RANGE", "RECORD", "FIRMWARE", "MEANING", "VALUES"}};
  for (const FieldRef& target : AllFields()) rows.push_back(RowOf(target));
  std::array<std::size_t, kColumns> widths{};
  for (const Row& row : rows) {
    // The header row counts toward the widths, so a header wider than every cell sets its column's
    // width.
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
    // A field without an English caption gets JSON null, not an empty string.
    entry["caption"] = field.englishCaption.empty() ? Json::Value() : Json::Value(std::string(field.englishCaption));
    entry["min"] = field.min;
    entry["max"] = field.max;
    entry["record"] = std::string(RecordId(target.kind));
    const int above = FirmwareAbove(target);
    entry["firmware"] = above == 0 ? Json::Value() : Json::Value(FirmwareAboveText(above));
    entry["meaning"] = std::string(field.meaning);
    Json::Value names(Json::arrayValue);
    for (const std::string_view name : field.valueNames) names.append(std::string(name));
    if (IsSwitch(field)) {
      names.append("on");
      names.append("off");
    }
    entry["values"] = names;
    // How the window reads it, where that differs from the card's value, and the names that read
    // it so.
    Json::Value window;
    if (field.shownOffset != 0) {
      // The window's bounds are the card range shifted by shownOffset. For example, 0..24 with an
      // offset of -12 reads -12..12.
      window["min"] = field.min + field.shownOffset;
      window["max"] = field.max + field.shownOffset;
      window["names"] = Json::Value(Json::arrayValue);
      for (const std::string& name : WindowScaleNames(field)) window["names"].append(name);
    }
    // For a field without an offset, `window` stays a default null Value.
    entry["window"] = window;
    list.append(entry);
  }
  return list;
}

}  // namespace t6::ctl
