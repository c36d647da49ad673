#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace t6 {

// The Ventra t6's three settings records, byte for byte as they travel, which its engine and the
// virtual card build and take; every other reader reaches a value through the field table
// (CardRecords::ValueOf). Every field is one unsigned byte with the card's own name.
struct ReverbParams {
  std::uint8_t rebvol;
  std::uint8_t delay;
  std::uint8_t hpfCutoff;
  std::uint8_t lpfCutoff;
};

struct AdvancedParams {
  std::uint8_t mode;
  std::uint8_t chatMode;
  std::uint8_t singMode;
  std::uint8_t hanmaiMode;
  std::uint8_t customMode;
  std::uint8_t monitorVol;
  std::uint8_t micVol;
  std::uint8_t musicVol;
  std::uint8_t recordVol;
  std::uint8_t dondge_en;
  std::uint8_t effectSwitch;
  std::uint8_t effectTone;
  std::uint8_t eqTone;
  std::uint8_t autoTouchApp;
  std::uint8_t sample_rate;
  std::uint8_t promptSwitch;
  std::uint8_t erfan;
  std::uint8_t guobiao;
  std::uint8_t doubleLiveSwitch;
  std::uint8_t denoise_switch;
  std::uint8_t denoise_thr;
  std::uint8_t noise_ctr;
};

struct TexiaoParams {
  std::uint8_t texiaoVol;
  std::uint8_t texiaoIdx[4];
};

static_assert(sizeof(ReverbParams) == 4);
static_assert(sizeof(AdvancedParams) == 22);
static_assert(sizeof(TexiaoParams) == 5);

enum class RecordKind { kReverb, kAdvanced, kTexiao };

// How a front shows a field: a slider over its range, an on/off switch, one choice among a few
// (radio buttons), an effect picked for a round button, or nothing (kept by the card alone).
enum class ControlKind { kNone, kSlider, kSwitch, kChoice, kEffect };

// One field of a record: where it lies, what it may hold, the code its check fails with, and how
// a user knows it: a name in plain English beside the card's own, kept stable for scripts; the
// window's caption (its source text, which the translation catalogues carry), the caption the
// English window shows for it (empty where it shows none) and kind of control; and the firmware
// version number it needs the card's to be above (0: every firmware has it); the English names of
// its values, from `min` on, that a user may type for the numbers; and how far the window's reading
// is from the card's value (the pitch reads -4..+4 for 0..8); the switch field whose being on the
// field's control follows (the keys follow the electronic voice); and the English window's own
// names of its values where they are not those names ("Misc" for "other"), from `min` on.
struct FieldInfo {
  std::string_view name;
  std::uint8_t byte;
  std::uint8_t min;
  std::uint8_t max;
  int checkCode;
  std::string_view alias;
  std::string_view meaning;
  RecordKind record;
  std::string_view label;
  std::string_view englishCaption;
  ControlKind control;
  int firmwareAbove;
  std::span<const std::string_view> valueNames = {};
  int shownOffset = 0;
  std::string_view enabledBy = {};
  std::span<const std::string_view> windowValueNames = {};
};

// A field that is on (1) or off (0).
inline bool IsSwitch(const FieldInfo& field) { return field.min == 0 && field.max == 1; }

// The field's range as a user reads it: "0..16".
std::string RangeText(const FieldInfo& field);

// Whether firmware of `firmwareNumber` (FirmwareVersionNumber; none for a version that cannot be
// read, which counts as old) knows the field.
bool FirmwareHas(const FieldInfo& field, std::optional<int> firmwareNumber);

template <typename Record>
std::span<const std::uint8_t> RecordBytes(const Record& record) {
  return {reinterpret_cast<const std::uint8_t*>(&record), sizeof(Record)};
}
template <typename Record>
std::span<std::uint8_t> RecordBytes(Record& record) {
  return {reinterpret_cast<std::uint8_t*>(&record), sizeof(Record)};
}

}  // namespace t6
