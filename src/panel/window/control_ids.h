#pragma once

#include <array>

namespace t6::panel {

// The main window's control ids; each control carries its id as its object name.
enum ControlId : int {
  IDC_SCENE_FIRST = 1015,  // 1015..1018
  IDC_PRESET_FIRST = 1059,  // then 1090..1097
  IDC_VOLUME_FIRST = 1000,  // 1000..1003
  IDC_VOLUME_LABEL_FIRST = 1033,  // 1033..1036
  IDC_REVERB_VOLUME = 1011,
  IDC_REVERB_DELAY = 1014,
  IDC_REVERB_HIGH_CUT = 1006,
  IDC_REVERB_LOW_CUT = 1007,
  IDC_REVERB_VOLUME_LABEL = 1044,
  IDC_REVERB_DELAY_LABEL = 1047,
  IDC_REVERB_HIGH_CUT_LABEL = 1039,
  IDC_REVERB_LOW_CUT_LABEL = 1087,
  IDC_DENOISE_SWITCH = 1088,
  IDC_DENOISE_RANGE = 1089,
  IDC_DENOISE_RANGE_LABEL = 1099,
  IDC_NOISE_FLOOR = 1098,
  IDC_NOISE_FLOOR_LABEL = 1100,
  IDC_PITCH = 1083,
  IDC_PITCH_LABEL = 1084,
  IDC_EFFECT_SWITCH = 1086,
  IDC_DUCKING = 1019,
  IDC_PROMPT_TONE = 1023,
  IDC_IN_EAR = 1028,
  IDC_GUOBIAO = 1060,
  IDC_STEREO_MIX = 1020,
  IDC_CHARGING = 1052,
  IDC_EFFECT_BUTTON_FIRST = 1078,  // 1078..1081
  IDC_EFFECT_VOLUME = 1082,
  IDC_EFFECT_VOLUME_LABEL = 1077,
  IDC_UPGRADE = 1074,
  IDC_PROGRESS = 1075,
  IDC_PERCENT = 1076,
  IDC_STATUS = 1031,
  IDC_BATTERY = 1051,
};

inline constexpr std::array<int, 4> kSceneIds = {1015, 1016, 1017, 1018};
inline constexpr std::array<int, 9> kPresetIds = {1059, 1090, 1091, 1092, 1093, 1094, 1095, 1096, 1097};
// Key radios in the order of their group: E (1068) comes before F (1066).
inline constexpr std::array<int, 12> kKeyIds = {1061, 1062, 1063, 1064, 1068, 1066,
                                                1067, 1069, 1070, 1071, 1072, 1073};
inline constexpr std::array<int, 4> kVolumeIds = {1000, 1001, 1002, 1003};
inline constexpr std::array<int, 4> kVolumeLabelIds = {1033, 1034, 1035, 1036};
// Reverb sliders with the record bytes they set: rebvol, delay, hpfCutoff, lpfCutoff.
inline constexpr std::array<int, 4> kReverbIds = {1011, 1014, 1006, 1007};
inline constexpr std::array<int, 4> kReverbLabelIds = {1044, 1047, 1039, 1087};
inline constexpr std::array<int, 4> kEffectButtonIds = {1078, 1079, 1080, 1081};

// The device controls that show and set the settings record (scene, presets, volumes, pitch,
// electronic voice and its keys, the four switches, noise reduction), and those of the effects
// record (the four effect buttons and their volume).
inline constexpr std::array<int, 38> kAdvancedControlIds = {
    1015, 1016, 1017, 1018, 1059, 1090, 1091, 1092, 1093, 1094, 1095, 1096, 1097,
    1000, 1001, 1002, 1003, 1083, 1086, 1061, 1062, 1063, 1064, 1068, 1066, 1067,
    1069, 1070, 1071, 1072, 1073, 1019, 1023, 1028, 1060, 1088, 1089, 1098};
inline constexpr std::array<int, 5> kTexiaoControlIds = {1078, 1079, 1080, 1081, 1082};

// The controls that need a card: disabled together while none is connected or during a
// firmware write.
inline constexpr std::array<int, 49> kDeviceControlIds = {
    1015, 1016, 1017, 1018, 1059, 1090, 1091, 1092, 1093, 1094, 1095, 1096, 1097,
    1023, 1020, 1052, 1019, 1028, 1060, 1000, 1001, 1002, 1003, 1078, 1079, 1080,
    1081, 1082, 1083, 1011, 1014, 1006, 1007, 1086, 1061, 1062, 1063, 1064, 1068,
    1066, 1067, 1069, 1070, 1071, 1072, 1073, 1088, 1089, 1098};

}  // namespace t6::panel
