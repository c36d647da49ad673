/*
 * Holds one table per record kind, with one entry per byte giving its allowed range and check
 * code, and checks a record's bytes against the matching table. ValidateRecord walks the table and
 * skips any field whose code is below the caller's limit or whose byte lies past the given bytes.
 * It returns 0 when all remaining fields pass, else the highest failing code.
 */
#include "core/device/params.h"

#include <algorithm>

namespace t6 {

namespace {

// Check codes do not follow byte order: the bytes 2 and 3 carry -4 and -3.
constexpr FieldInfo kReverbFields[] = {
    {"rebvol", 0, 0, 16, -1, "reverb-volume", "reverb volume"},
    {"delay", 1, 1, 20, -2, "reverb-delay", "reverb delay"},
    {"hpfCutoff", 2, 1, 20, -4, "reverb-high-cut", "reverb filter cut-off step of the slider labelled 高切"},
    {"lpfCutoff", 3, 1, 20, -3, "reverb-low-cut", "reverb filter cut-off step of the slider labelled 低切"},
};

// Codes -19 to -22 belong to the four bytes after guobiao, the ones a lower limit leaves out for
// older firmware.
constexpr FieldInfo kAdvancedFields[] = {
    {"mode", 0, 0, 3, -1, "scene", "scene: 0 chat, 1 singing, 2 shouting MC, 3 other"},
    {"chatMode", 1, 0, 9, -2, "chat-preset", "preset of the chat scene"},
    {"singMode", 2, 0, 9, -4, "singing-preset", "preset of the singing scene"},
    {"hanmaiMode", 3, 0, 9, -5, "mc-preset", "preset of the shouting-MC scene"},
    {"customMode", 4, 0, 9, -6, "other-preset", "preset of the other scene"},
    {"monitorVol", 5, 0, 9, -12, "monitor-volume", "monitor volume"},
    {"micVol", 6, 0, 9, -13, "mic-volume", "microphone volume"},
    {"musicVol", 7, 0, 9, -15, "music-volume", "accompaniment volume"},
    {"recordVol", 8, 0, 9, -14, "stream-volume", "live-stream volume"},
    {"dondge_en", 9, 0, 1, -7, "ducking", "ducking: music drops while the microphone is used"},
    {"effectSwitch", 10, 0, 1, -16, "voice-effect", "electronic voice on"},
    {"effectTone", 11, 0, 11, -17, "voice-effect-key", "key of the electronic voice: 0 C, 1 C#, ... 11 B"},
    {"eqTone", 12, 0, 8, -18, "pitch", "pitch step; 4 is unchanged (shown as -4 to +4)"},
    {"autoTouchApp", 13, 0, 1, -8, "auto-touch-app", "kept by the card; the panel has no control for it"},
    {"sample_rate", 14, 0, 1, -9, "sample-rate", "kept by the card; the panel has no control for it"},
    {"promptSwitch", 15, 0, 1, -3, "prompt-tones", "prompt tones on"},
    {"erfan", 16, 0, 1, -10, "in-ear-monitor", "in-ear monitoring on"},
    {"guobiao", 17, 0, 1, -11, "hk-standard", "the switch labelled 国标 (0) or 港标 (1)"},
    {"doubleLiveSwitch", 18, 0, 1, -19, "double-live", "kept by the card; the panel has no control for it"},
    {"denoise_switch", 19, 0, 1, -20, "noise-reduction", "noise reduction on"},
    {"denoise_thr", 20, 0, 16, -21, "noise-reduction-range", "noise-reduction range"},
    {"noise_ctr", 21, 0, 16, -22, "noise-floor-range", "noise-floor range"},
};

// The four effect indexes allow 1 to 36, so 0 fails with the button's code.
constexpr FieldInfo kTexiaoFields[] = {
    {"texiaoVol", 0, 0, 9, -1, "effects-volume", "host-effect volume"},
    {"texiaoIdx[0]", 1, 1, 36, -2, "effect-left", "effect on the left button (1 to 36)"},
    {"texiaoIdx[1]", 2, 1, 36, -3, "effect-top", "effect on the top button (1 to 36)"},
    {"texiaoIdx[2]", 3, 1, 36, -4, "effect-right", "effect on the right button (1 to 36)"},
    {"texiaoIdx[3]", 4, 1, 36, -5, "effect-bottom", "effect on the bottom button (1 to 36)"},
};

// Both ends count: rebvol accepts 16 but not 17.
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
  // A kind outside the enum gives no fields, so ValidateRecord then returns 0.
  return {};
}

int ValidateRecord(RecordKind kind, std::span<const std::uint8_t> bytes, int lowestCode) {
  int failed = 0;
  for (const FieldInfo& field : RecordFields(kind)) {
    // A short record is checked only on the bytes it has, so a truncated settings record can still
    // pass.
    if (field.checkCode < lowestCode || field.byte >= bytes.size()) continue;
    // The first failure in code order is the one with the highest (least negative) code.
    if (!InRange(field, bytes[field.byte]) && (failed == 0 || field.checkCode > failed)) failed = field.checkCode;
  }
  // For example, a reverb record with delay 0 and hpfCutoff 25 fails both fields, and -2 is
  // returned ahead of -4.
  return failed;
}

}  // namespace t6
