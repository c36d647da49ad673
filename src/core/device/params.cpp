#include "core/device/params.h"

#include <algorithm>

namespace t6 {

namespace {

constexpr FieldInfo kReverbFields[] = {
    {"rebvol", 0, 0, 16, -1},
    {"delay", 1, 1, 20, -2},
    {"hpfCutoff", 2, 1, 20, -4},
    {"lpfCutoff", 3, 1, 20, -3},
};

constexpr FieldInfo kAdvancedFields[] = {
    {"mode", 0, 0, 3, -1},
    {"chatMode", 1, 0, 9, -2},
    {"singMode", 2, 0, 9, -4},
    {"hanmaiMode", 3, 0, 9, -5},
    {"customMode", 4, 0, 9, -6},
    {"monitorVol", 5, 0, 9, -12},
    {"micVol", 6, 0, 9, -13},
    {"musicVol", 7, 0, 9, -15},
    {"recordVol", 8, 0, 9, -14},
    {"dondge_en", 9, 0, 1, -7},
    {"effectSwitch", 10, 0, 1, -16},
    {"effectTone", 11, 0, 11, -17},
    {"eqTone", 12, 0, 8, -18},
    {"autoTouchApp", 13, 0, 1, -8},
    {"sample_rate", 14, 0, 1, -9},
    {"promptSwitch", 15, 0, 1, -3},
    {"erfan", 16, 0, 1, -10},
    {"guobiao", 17, 0, 1, -11},
    {"doubleLiveSwitch", 18, 0, 1, -19},
    {"denoise_switch", 19, 0, 1, -20},
    {"denoise_thr", 20, 0, 16, -21},
    {"noise_ctr", 21, 0, 16, -22},
};

constexpr FieldInfo kTexiaoFields[] = {
    {"texiaoVol", 0, 0, 9, -1},
    {"texiaoIdx[0]", 1, 1, 36, -2},
    {"texiaoIdx[1]", 2, 1, 36, -3},
    {"texiaoIdx[2]", 3, 1, 36, -4},
    {"texiaoIdx[3]", 4, 1, 36, -5},
};

bool InRange(const FieldInfo& field, std::uint8_t value) { return value >= field.min && value <= field.max; }

}  // namespace

std::span<const FieldInfo> RecordFields(RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      return kReverbFields;
    case RecordKind::kAdvanced:
      return kAdvancedFields;
    case RecordKind::kTexiao:
      return kTexiaoFields;
  }
  return {};
}

int ValidateRecord(RecordKind kind, std::span<const std::uint8_t> bytes, int lowestCode) {
  int failed = 0;
  for (const FieldInfo& field : RecordFields(kind)) {
    if (field.checkCode < lowestCode || field.byte >= bytes.size()) continue;
    // The first failure in code order is the one with the highest (least negative) code.
    if (!InRange(field, bytes[field.byte]) && (failed == 0 || field.checkCode > failed)) failed = field.checkCode;
  }
  return failed;
}

}  // namespace t6
