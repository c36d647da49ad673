/*
 * Sets down the Ventra t6 as constant data: the names a user may type for values, the fields of
 * its three records and the table joining them. Each FieldInfo row reads name, byte, min, max,
 * check code, alias, meaning, record, label, English caption, control and the firmware number to
 * exceed, then, where given, value names, shown offset, enabling switch and window value names.
 * Byte order and check-code order are separate, since Validate goes by codes. VentraT6Table hands
 * out the one table, which TableOfModel returns for every card.
 */
#include "core/model/ventra_t6.h"

namespace t6 {

namespace {

// Above: the 22-byte settings record with noise reduction, whose checks run to -22.
constexpr int kVersionFullAdvanced = 103;

// As the English window names them.
constexpr std::string_view kScenes[] = {"chat", "singing", "mc", "other"};
// Value names count from the field's min, so for chatMode, which starts at 0, "chat1" is 0 and
// "chat9" is 8.
constexpr std::string_view kChatPresets[] = {"chat1", "chat2", "chat3", "chat4", "chat5",
                                             "chat6", "chat7", "chat8", "chat9"};
constexpr std::string_view kSingingPresets[] = {"singing1", "singing2", "singing3", "singing4", "singing5",
                                                "singing6", "singing7", "singing8", "singing9"};
constexpr std::string_view kMcPresets[] = {"mc1", "mc2", "mc3", "mc4", "mc5", "mc6", "mc7", "mc8", "mc9"};
// The other scene's presets have their own names; the window's "Host 1" is typed "host-1", this
// list's "host1".
constexpr std::string_view kOtherPresets[] = {"host1", "host2", "radio1", "radio2", "phone1",
                                              "phone2", "female", "male", "child"};
// Where the English window's words are not the names above.
constexpr std::string_view kSceneCaptions[] = {"Chat", "Sing", "MC", "Misc"};
// Only the scenes and the singing and other presets need these; chat and MC presets are read by
// their names above.
constexpr std::string_view kSingingPresetCaptions[] = {"Sing1", "Sing2", "Sing3", "Sing4", "Sing5",
                                                       "Sing6", "Sing7", "Sing8", "Sing9"};
constexpr std::string_view kOtherPresetCaptions[] = {"Host 1", "Host 2", "Radio 1", "Radio 2", "Phone 1",
                                                     "Phone 2", "Female", "Male", "Child"};
// Indexed from 0 over effectTone's 0..11: "C#" is 1, "B" is 11; case is ignored, so "c#" works
// too.
constexpr std::string_view kKeys[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// For guobiao, a switch: "ctia" is 0, "omtp" 1, and on/off still work.
constexpr std::string_view kHeadsetStandards[] = {"ctia", "omtp"};

// Delay and both cut-offs start at 1, so a 0 byte fails their check. The codes of hpfCutoff (-4)
// and lpfCutoff (-3) run against byte order, so the low cut is tested before the high cut.
constexpr FieldInfo kReverbFields[] = {
    {"rebvol", 0, 0, 16, -1, "reverb-volume", "reverb volume",
     RecordKind::kReverb, "混响音量", "Level", ControlKind::kSlider, kVersionReplyFormat2},
    {"delay", 1, 1, 20, -2, "reverb-delay", "reverb delay",
     RecordKind::kReverb, "混响延时", "Delay", ControlKind::kSlider, kVersionReplyFormat2},
    {"hpfCutoff", 2, 1, 20, -4, "reverb-high-cut", "reverb high cut: the filter's cut-off step",
     RecordKind::kReverb, "混响高切", "Hi Cut", ControlKind::kSlider, kVersionReplyFormat2},
    {"lpfCutoff", 3, 1, 20, -3, "reverb-low-cut", "reverb low cut: the filter's cut-off step",
     RecordKind::kReverb, "混响低切", "Lo Cut", ControlKind::kSlider, kVersionReplyFormat2},
};

// Bytes 0..21 follow AdvancedParams member for member, while codes run otherwise: promptSwitch,
// byte 15, has -3 and is tested third. The last four fields need firmware above
// kVersionFullAdvanced. The pitch reads -4..+4 by its alias through shownOffset -4; the key
// follows effectSwitch, both ranges follow denoise_switch. The four presets share the caption
// "Preset", so that caption alone names none of them.
constexpr FieldInfo kAdvancedFields[] = {
    {"mode", 0, 0, 3, -1, "scene", "scene",
     RecordKind::kAdvanced, "场景", "Scene", ControlKind::kChoice, 0, kScenes, 0, {}, kSceneCaptions},
    {"chatMode", 1, 0, 9, -2, "chat-preset", "preset of the chat scene",
     RecordKind::kAdvanced, "效果选择", "Preset", ControlKind::kChoice, 0, kChatPresets},
    {"singMode", 2, 0, 9, -4, "singing-preset", "preset of the singing scene",
     RecordKind::kAdvanced, "效果选择", "Preset", ControlKind::kChoice, 0, kSingingPresets, 0, {},
     kSingingPresetCaptions},
    {"hanmaiMode", 3, 0, 9, -5, "mc-preset", "preset of the shouting-MC scene",
     RecordKind::kAdvanced, "效果选择", "Preset", ControlKind::kChoice, 0, kMcPresets},
    {"customMode", 4, 0, 9, -6, "other-preset", "preset of the other scene",
     RecordKind::kAdvanced, "效果选择", "Preset", ControlKind::kChoice, 0, kOtherPresets, 0, {},
     kOtherPresetCaptions},
    {"monitorVol", 5, 0, 9, -12, "monitor-volume", "monitor volume",
     RecordKind::kAdvanced, "监听", "Monitor", ControlKind::kSlider, 0},
    {"micVol", 6, 0, 9, -13, "mic-volume", "microphone volume",
     RecordKind::kAdvanced, "话筒", "Mic", ControlKind::kSlider, 0},
    {"musicVol", 7, 0, 9, -15, "music-volume", "accompaniment volume",
     RecordKind::kAdvanced, "伴奏", "Music", ControlKind::kSlider, 0},
    {"recordVol", 8, 0, 9, -14, "stream-volume", "live-stream volume",
     RecordKind::kAdvanced, "直播", "Stream", ControlKind::kSlider, 0},
    {"dondge_en", 9, 0, 1, -7, "ducking", "ducking: music drops while the microphone is used",
     RecordKind::kAdvanced, "闪避", "Ducking", ControlKind::kSwitch, 0},
    {"effectSwitch", 10, 0, 1, -16, "voice-effect", "electronic voice on",
     RecordKind::kAdvanced, "电音开关", "Correct Pitch", ControlKind::kSwitch, 0},
    {"effectTone", 11, 0, 11, -17, "voice-effect-key", "key of the electronic voice",
     RecordKind::kAdvanced, "电音", "Pitch Correction", ControlKind::kChoice, 0, kKeys, 0, "effectSwitch"},
    {"eqTone", 12, 0, 8, -18, "pitch", "pitch step; 4 is unchanged",
     RecordKind::kAdvanced, "音调", "Pitch", ControlKind::kSlider, 0, {}, -4},
    {"autoTouchApp", 13, 0, 1, -8, "auto-touch-app", "kept by the card; the panel has no control for it",
     RecordKind::kAdvanced, "", "", ControlKind::kNone, 0},
    {"sample_rate", 14, 0, 1, -9, "sample-rate", "kept by the card; the panel has no control for it",
     RecordKind::kAdvanced, "", "", ControlKind::kNone, 0},
    {"promptSwitch", 15, 0, 1, -3, "prompt-tones", "prompt tones on",
     RecordKind::kAdvanced, "提示音", "Prompts", ControlKind::kSwitch, 0},
    {"erfan", 16, 0, 1, -10, "in-ear-monitor", "in-ear monitoring on",
     RecordKind::kAdvanced, "耳返", "In-Ear", ControlKind::kSwitch, 0},
    {"guobiao", 17, 0, 1, -11, "hk-standard", "headset standard: CTIA (0) or OMTP (1)",
     RecordKind::kAdvanced, "国标", "CTIA", ControlKind::kSwitch, 0, kHeadsetStandards},
    {"doubleLiveSwitch", 18, 0, 1, -19, "double-live", "kept by the card; the panel has no control for it",
     RecordKind::kAdvanced, "", "", ControlKind::kNone, kVersionFullAdvanced},
    {"denoise_switch", 19, 0, 1, -20, "noise-reduction", "noise reduction on",
     RecordKind::kAdvanced, "开关", "Noise Reduction", ControlKind::kSwitch, kVersionFullAdvanced},
    {"denoise_thr", 20, 0, 16, -21, "noise-reduction-range", "noise-reduction range",
     RecordKind::kAdvanced, "降噪范围", "Depth", ControlKind::kSlider, kVersionFullAdvanced, {}, 0, "denoise_switch"},
    {"noise_ctr", 21, 0, 16, -22, "noise-floor-range", "noise-floor range",
     RecordKind::kAdvanced, "底噪范围", "Floor", ControlKind::kSlider, kVersionFullAdvanced, {}, 0, "denoise_switch"},
};

// Byte 0 is the effect volume and bytes 1..4 the four buttons' effects, each 1..36, so a 0 effect
// byte fails its check. The card names spell the TexiaoParams array elements; the buttons share
// the caption "Sound Effects", and "Level" is shared with rebvol.
constexpr FieldInfo kTexiaoFields[] = {
    {"texiaoVol", 0, 0, 9, -1, "effects-volume", "host-effect volume",
     RecordKind::kTexiao, "特效音量", "Level", ControlKind::kSlider, 0},
    {"texiaoIdx[0]", 1, 1, 36, -2, "effect-left", "effect on the left button (1 to 36)",
     RecordKind::kTexiao, "特效设置", "Sound Effects", ControlKind::kEffect, 0},
    {"texiaoIdx[1]", 2, 1, 36, -3, "effect-top", "effect on the top button (1 to 36)",
     RecordKind::kTexiao, "特效设置", "Sound Effects", ControlKind::kEffect, 0},
    {"texiaoIdx[2]", 3, 1, 36, -4, "effect-right", "effect on the right button (1 to 36)",
     RecordKind::kTexiao, "特效设置", "Sound Effects", ControlKind::kEffect, 0},
    {"texiaoIdx[3]", 4, 1, 36, -5, "effect-bottom", "effect on the bottom button (1 to 36)",
     RecordKind::kTexiao, "特效设置", "Sound Effects", ControlKind::kEffect, 0},
};

// The reply order of the records, which is also RecordKind's order; the field arrays are listed in
// it too, since InRecord indexes them by the enum's value.
constexpr RecordKind kRecords[] = {RecordKind::kReverb, RecordKind::kAdvanced, RecordKind::kTexiao};

// The effect record starts with its volume; the four buttons' effects follow in order.
constexpr FieldTable kVentraT6{kRecords, {kReverbFields, kAdvancedFields, kTexiaoFields}, std::span(kTexiaoFields).subspan(1)};

}  // namespace

// The table is a namespace-scope constexpr object, so the reference stays valid for the program's
// life.
const FieldTable& VentraT6Table() { return kVentraT6; }

}  // namespace t6
